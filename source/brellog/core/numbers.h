/* The one reader of numbers, with no I/O and no regard to the locale: the digits of ids,
 * settings and headers in files, in arguments and in the environment are read alike,
 * whatever LC_NUMERIC the program runs in.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_NUMBERS_H
#define BRELLOG_CORE_NUMBERS_H

#include <cstdint>
#include <string_view>

namespace brellog::numbers {

// What a text is as an unsigned number.
enum class Read { Number, TooLarge, NotANumber };

// The whole text as an unsigned number in base 8, 10 or 16: digits of the base alone,
// no sign, blank or prefix. TooLarge when the digits are right but exceed 64 bits.
Read readUnsigned(std::string_view text, int base, uint64_t &value);

// The digits of the base at the start of the text, up to the first other character: their
// number, and how many there are (length). NotANumber when the text starts with none.
Read readDigits(std::string_view text, int base, uint64_t &value, size_t &length);

// The whole text as a size in bytes: decimal digits, and after them at most one of K, M
// and G for that many KiB, MiB or GiB ("64M"); false for anything else or for more than
// 64 bits.
bool readSize(std::string_view text, uint64_t &bytes);

// The whole text as a decimal fraction with "." as its point ("0.5", "10", "2.5e1"),
// whatever the locale's decimal point is; false for anything else.
bool readFraction(std::string_view text, double &value);

}  // namespace brellog::numbers

#endif

/* Numbers read with std::from_chars, which never consults the locale, and only as whole
 * texts: a number followed by anything is no number.
 * SPDX-License-Identifier: MIT */
#include "numbers.h"

#include <charconv>
#include <system_error>

namespace brellog::numbers {

Read readUnsigned(std::string_view text, int base, uint64_t &value) {
    const char *end = text.data() + text.size();
    uint64_t read = 0;
    std::from_chars_result result = std::from_chars(text.data(), end, read, base);
    if (text.empty() || result.ptr != end) return Read::NotANumber;
    if (result.ec == std::errc::result_out_of_range) return Read::TooLarge;
    value = read;
    return Read::Number;
}

bool readFraction(std::string_view text, double &value) {
    const char *end = text.data() + text.size();
    double read = 0;
    std::from_chars_result result = std::from_chars(text.data(), end, read, std::chars_format::general);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
    value = read;
    return true;
}

}  // namespace brellog::numbers

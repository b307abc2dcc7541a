/* Numbers read with std::from_chars, which never consults the locale, and only as whole
 * texts: a number followed by anything is no number.
 * SPDX-License-Identifier: MIT */
#include "numbers.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace brellog::numbers {

Read readDigits(std::string_view text, int base, uint64_t &value, size_t &length) {
    uint64_t read = 0;
    // from_chars takes a minus sign for signed types alone: for this one, digits only.
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), read, base);
    length = static_cast<size_t>(result.ptr - text.data());
    if (result.ec == std::errc::invalid_argument) return Read::NotANumber;
    if (result.ec == std::errc::result_out_of_range) return Read::TooLarge;
    value = read;
    return Read::Number;
}

Read readUnsigned(std::string_view text, int base, uint64_t &value) {
    uint64_t read = 0;
    size_t length = 0;
    Read result = readDigits(text, base, read, length);
    if (length != text.size() || result == Read::NotANumber) return Read::NotANumber;
    if (result == Read::Number) value = read;
    return result;
}

bool readSize(std::string_view text, uint64_t &bytes) {
    uint64_t count = 0;
    size_t length = 0;
    if (readDigits(text, 10, count, length) != Read::Number || text.size() > length + 1) return false;
    int shift = 0;
    if (text.size() > length) {
        size_t unit = std::string_view("KMG").find(text.back());
        if (unit == std::string_view::npos) return false;
        shift = 10 * static_cast<int>(unit + 1);
    }
    if (shift > 0 && count > (UINT64_MAX >> shift)) return false;
    bytes = count << shift;
    return true;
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

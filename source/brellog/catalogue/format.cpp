/* Formats one catalogue message: ICU's MessagePattern parses the pattern (so quoting is
 * exactly MessageFormat's), and the arguments, whose number and kinds the caller gives,
 * are put in here, since ICU's own formatters read a 32-bit int for {n,number} and would
 * cut a 64-bit id. A pattern never decides what is read from the arguments.
 * SPDX-License-Identifier: MIT */
#include "catalogue.h"

#include <stdint.h>

#include <string>
#include <vector>

#include <unicode/messagepattern.h>

namespace brellog::catalogue {
namespace {

// More arguments than any message takes: the bound keeps a broken pattern such as
// "{4000000}" from making a table of four million kinds.
constexpr int32_t maxArguments = 10;

// The kind that the argument starting at part `start` asks for; Unused when unsupported.
ArgKind kindAt(const icu::MessagePattern &parsed, int32_t start) {
    UMessagePatternArgType type = parsed.getPart(start).getArgType();
    if (type == UMSGPAT_ARG_TYPE_NONE) return ArgKind::Text;
    if (type != UMSGPAT_ARG_TYPE_SIMPLE) return ArgKind::Unused;
    const icu::MessagePattern::Part &typePart = parsed.getPart(start + 2);
    bool isNumber = parsed.partSubstringMatches(typePart, u"number");
    return isNumber ? ArgKind::Number : ArgKind::Unused;
}

// The kind of every argument index up to the highest one used; false when an argument
// is named, of an unsupported kind, out of bounds, or used as both kinds.
bool argumentKinds(const icu::MessagePattern &parsed, Kinds &kinds) {
    for (int32_t i = 0; i < parsed.countParts(); ++i) {
        if (parsed.getPart(i).getType() != UMSGPAT_PART_TYPE_ARG_START) continue;
        const icu::MessagePattern::Part &id = parsed.getPart(i + 1);
        if (id.getType() != UMSGPAT_PART_TYPE_ARG_NUMBER) return false;
        int32_t index = id.getValue();
        ArgKind kind = kindAt(parsed, i);
        if (kind == ArgKind::Unused || index >= maxArguments) return false;
        if (static_cast<size_t>(index) >= kinds.size()) kinds.resize(index + 1, ArgKind::Unused);
        if (kinds[index] != ArgKind::Unused && kinds[index] != kind) return false;
        kinds[index] = kind;
        i = parsed.getLimitPartIndex(i);
    }
    return true;
}

bool parsePattern(const icu::UnicodeString &pattern, icu::MessagePattern &parsed) {
    UErrorCode status = U_ZERO_ERROR;
    parsed.parse(pattern, nullptr, status);
    return U_SUCCESS(status);
}

icu::UnicodeString decimal(uint64_t number) {
    return icu::UnicodeString(std::to_string(number).c_str(), -1, US_INV);
}

std::vector<icu::UnicodeString> readArguments(const Kinds &kinds, va_list args) {
    std::vector<icu::UnicodeString> values;
    for (ArgKind kind : kinds) {
        if (kind == ArgKind::Text) {
            const UChar *text = va_arg(args, const UChar *);
            values.emplace_back(text != nullptr ? icu::UnicodeString(text) : icu::UnicodeString(u"(null)"));
        } else {
            values.push_back(decimal(va_arg(args, uint64_t)));
        }
    }
    return values;
}

// The literal text between the parts, without the quoting apostrophes (SKIP_SYNTAX
// parts), and each argument replaced by its value or, with no value, left as written.
icu::UnicodeString substitute(const icu::MessagePattern &parsed,
                              const std::vector<icu::UnicodeString> &values) {
    const icu::UnicodeString &pattern = parsed.getPatternString();
    icu::UnicodeString text;
    int32_t previous = 0;
    for (int32_t i = 1; i < parsed.countParts(); ++i) {
        const icu::MessagePattern::Part &part = parsed.getPart(i);
        text.append(pattern, previous, part.getIndex() - previous);
        previous = part.getLimit();
        if (part.getType() != UMSGPAT_PART_TYPE_ARG_START) continue;
        int32_t limit = parsed.getLimitPartIndex(i);
        size_t index = parsed.getPart(i + 1).getValue();
        int32_t end = parsed.getPart(limit).getLimit();
        if (index < values.size()) text.append(values[index]);
        else text.append(pattern, part.getIndex(), end - part.getIndex());
        previous = end;
        i = limit;
    }
    return text;
}

}  // namespace

bool kindsOf(const icu::UnicodeString &pattern, Kinds &kinds) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessagePattern parsed(UMSGPAT_APOS_DOUBLE_OPTIONAL, status);
    kinds.clear();
    return U_SUCCESS(status) && parsePattern(pattern, parsed) && argumentKinds(parsed, kinds);
}

bool within(const Kinds &pattern, const Kinds &given) {
    for (size_t index = 0; index < pattern.size(); ++index) {
        if (pattern[index] == ArgKind::Unused) continue;
        if (index >= given.size() || given[index] != pattern[index]) return false;
    }
    return true;
}

bool formatPattern(const icu::UnicodeString &pattern, const Kinds &caller, va_list args,
                   icu::UnicodeString &text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessagePattern parsed(UMSGPAT_APOS_DOUBLE_OPTIONAL, status);
    Kinds asked;
    if (U_FAILURE(status) || !parsePattern(pattern, parsed) || !argumentKinds(parsed, asked)) return false;
    if (!caller.empty() && !within(asked, caller)) return false;
    std::vector<icu::UnicodeString> values;
    if (!caller.empty()) {
        va_list copy;
        va_copy(copy, args);
        values = readArguments(caller, copy);
        va_end(copy);
    }
    text = substitute(parsed, values);
    return true;
}

}  // namespace brellog::catalogue

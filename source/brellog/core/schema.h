/* The setting schema, with no I/O: one table of every setting (key, id, which records or
 * the host hold it, where the record keeps it, how the file writes it, its range), the
 * defaults of a record, and the checks and forms of a setting's value as the files hold it.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_CORE_SCHEMA_H
#define BRELLOG_CORE_SCHEMA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "logcfg.h"

namespace brellog::schema {

// Who holds a setting: both kinds of record, one of them, or the host (no record).
enum class Holder { Both, Originator, LogSet, Host };
// How a record holds it.
enum class Store { Int, Int64, UInt64, Flag, Inline, Pointer, None };
// How a file writes it.
enum class Form { Decimal, Octal, Mode, Facility, Bool, Text };

struct Setting {
    int32_t id;
    const char *key;
    Holder holder;
    Store store;
    Form form;
    size_t offset;  // of its member in LogCfg
    size_t size;
    uint64_t min;   // for a flag: its bit in outputFlags
    uint64_t max;   // for a text held in the record: its most characters

    // The setting's bit in settingsMask.
    int32_t bit() const { return id == BRELLOG_SETTING_APP_MSG_LOGGING ? LOGCFG_MASK_APP_MSG_LOGGING : id; }
    bool isText() const { return form == Form::Text; }
};

struct Table {
    const Setting *first;
    const Setting *last;
    const Setting *begin() const { return first; }
    const Setting *end() const { return last; }
};

// Every setting, in the order in which a new section of a file lists its keys.
Table all();
constexpr size_t kSettingCount = 28;  // how many all() holds

const Setting *byId(int32_t id);
const Setting *byKey(std::string_view key);

// True when a record of that kind can hold the setting.
bool holds(const Setting &setting, bool isLogSet);

// A record of defaults with no identity.
const LogCfg &defaults();

// True when the number is one the setting can take.
bool validNumber(const Setting &setting, uint64_t value);
// The number a value's text (as a file writes it) stands for; false when it is none.
bool parseNumberText(const Setting &setting, std::string_view text, uint64_t &value);
// The text a file writes for a number the setting can take.
std::string numberText(const Setting &setting, uint64_t value);
// True when a file may hold this (decoded) value for the setting.
bool acceptsValue(const Setting &setting, std::string_view value);

}  // namespace brellog::schema

#endif

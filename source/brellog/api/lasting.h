/* Texts that a call of the C interface hands out for the whole process, one per number:
 * asked again for a number, it gives the same text, so that a caller that asks a million
 * times holds one text, not a million. A table is never released, not even at exit, so
 * that its texts stay valid in an exit handler too. Any thread may ask.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_LASTING_H
#define BRELLOG_API_LASTING_H

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace brellog::lasting {

class TextsByNumber {
public:
    // The text of number, made by make(number) the first time it is asked.
    template <typename Make>
    const char *text(int number, Make &&make) {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = texts_.find(number);
        if (found != texts_.end()) return found->second.c_str();
        std::string made = make(number);
        return texts_.emplace(number, std::move(made)).first->second.c_str();
    }

private:
    std::mutex guard_;
    std::unordered_map<int, std::string> texts_;  // a node, and its text, never moves
};

// The one table of each kind (a tag type per call), made at its first use.
template <typename Kind>
TextsByNumber &table() {
    static TextsByNumber *const texts = new TextsByNumber;
    return *texts;
}

}  // namespace brellog::lasting

#endif

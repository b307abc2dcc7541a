/* The fixtures of the tool's unit tests: what each test clears before it runs and
 * releases after, so that no test sees another's record, calls or output.
 * SPDX-License-Identifier: MIT */
#include "tool_fixture.h"

#include <string.h>

#include "frontend.h"

void ToolTest::SetUp() {
    fake::reset();
    gArgData = ArgData{};
    hresource.bundle = nullptr;
    hresource.out = openCapture();
    hresource.err = openCapture();
}

void ToolTest::TearDown() {
    closeCapture(hresource.out);
    closeCapture(hresource.err);
    hresource.out = hresource.err = nullptr;
    gArgData = ArgData{};
    fake::reset();
}

void FrontEndTest::TearDown() {
    FreeArgumentList();
    // A copied log set name lives until the process ends; the fixed "Default" is never released.
    if (gArgData.logSetName != nullptr && strcmp(gArgData.logSetName, "Default") != 0) {
        brelLogFree(gArgData.logSetName);
    }
    brelLogFree(pName);
    brelLogFree(oName);
    pName = oName = nullptr;
    ToolTest::TearDown();
}

void OperationsTest::TearDown() {
    gArgData.settings = nullptr;  // the fixture's own vector
    ToolTest::TearDown();
}

SettingData OperationsTest::parsed(const std::string &argument) {
    words_.push_back(argument);
    SettingData setting{};
    parseSettingData(&words_.back()[0], &setting);
    return setting;
}

void OperationsTest::useSettings(const std::vector<std::string> &arguments) {
    settings_.clear();
    for (const std::string &argument : arguments) settings_.push_back(parsed(argument));
    gArgData.settings = settings_.data();
    gArgData.settingCount = static_cast<int>(settings_.size());
}

/* The state each unit test of the tool starts from: a cleared argument record, a fake
 * library with nothing scripted, and both message streams captured; FrontEndTest also
 * releases what a parse allocated, OperationsTest hands the operations setting records.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_TESTS_TOOL_FIXTURE_H
#define KYLOGCFG_TESTS_TOOL_FIXTURE_H

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "argdata.h"
#include "fakebrellog.h"
#include "support.h"

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string out() const { return captured(hresource.out); }
    std::string err() const { return captured(hresource.err); }
};

class FrontEndTest : public ToolTest {
protected:
    void TearDown() override;
};

class OperationsTest : public ToolTest {
protected:
    void TearDown() override;

    // Makes the arguments (Name=Value, as after --setting) the argument record's settings.
    void useSettings(const std::vector<std::string> &arguments);
    // One setting record as the front end makes it from "Name=Value".
    SettingData parsed(const std::string &argument);
    // The logged per-setting calls (brelLogCfg...), in order.
    static std::vector<std::string> settingCalls() { return fake::callsStartingWith("brelLogCfg"); }

private:
    std::deque<std::string> words_;  // the texts the setting records point into
    std::vector<SettingData> settings_;
};

#endif

/* The fixture of the operations' unit tests: a cleared argument record, the fake
 * library reset, and the two message streams captured. */
#ifndef KYLOGCFG_TESTS_CONFIGSETTINGS_FIXTURE_H
#define KYLOGCFG_TESTS_CONFIGSETTINGS_FIXTURE_H

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configsettings.h"
#include "fakebrellog.h"

// Message texts as the fake's formatter makes them, each line as PrintMessage ends it.
std::string toolMessage(int number);
std::string libraryMessage(int number);
std::string heading(int number);

class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the arguments (Name=Value, as after --setting) the argument record's settings.
    void useSettings(const std::vector<std::string> &arguments);
    // One setting record as the front end makes it from "Name=Value".
    SettingData parsed(const std::string &argument);

    std::string out() const { return fake::captured(hresource.out); }
    std::string err() const { return fake::captured(hresource.err); }
    // The logged per-setting calls (brelLogCfg...), in order.
    static std::vector<std::string> settingCalls() { return fake::callsStartingWith("brelLogCfg"); }

private:
    std::deque<std::string> words_;  // the texts the setting records point into
    std::vector<SettingData> settings_;
};

#endif

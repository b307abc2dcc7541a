/* The fixture of the operations' unit tests: resets the fake and the argument record
 * around each test and turns setting arguments into setting records. */
#include "fixture.h"

std::string toolMessage(int number) { return "kylogcfg/errorcodes/" + std::to_string(number) + "\n"; }
std::string libraryMessage(int number) { return "brellog/errorcodes/" + std::to_string(number) + "\n"; }
std::string heading(int number) { return "kylogcfg/messages/" + std::to_string(number) + "\n"; }

void OperationsTest::SetUp()
{
    fake::reset();
    gArgData = ArgData{};
    hresource.out = fake::openCapture();
    hresource.err = fake::openCapture();
}

void OperationsTest::TearDown()
{
    fake::closeCapture(hresource.out);
    fake::closeCapture(hresource.err);
    hresource.out = nullptr;
    hresource.err = nullptr;
    gArgData = ArgData{};
    fake::reset();
}

SettingData OperationsTest::parsed(const std::string &argument)
{
    words_.push_back(argument);
    SettingData setting{};
    parseSettingData(&words_.back()[0], &setting);
    return setting;
}

void OperationsTest::useSettings(const std::vector<std::string> &arguments)
{
    settings_.clear();
    for (const std::string &argument : arguments) settings_.push_back(parsed(argument));
    gArgData.settings = settings_.data();
    gArgData.settingCount = static_cast<int>(settings_.size());
}

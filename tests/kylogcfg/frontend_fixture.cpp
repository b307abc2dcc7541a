/* The front-end tests' common state: what each test clears before it runs and
 * releases after, so that no test sees another's record, calls or output. */
#include "frontend_fixture.h"

#include <stdlib.h>
#include <string.h>

#include "fakebrellog.h"
#include "kylogcfg.h"

void FrontEndTest::SetUp() {
    fake::reset();
    memset(&gArgData, 0, sizeof gArgData);
    hresource.bundle = nullptr;
    hresource.out = fake::openCapture();
    hresource.err = fake::openCapture();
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
    fake::closeCapture(hresource.out);
    fake::closeCapture(hresource.err);
    fake::reset();
}

std::string FrontEndTest::out() const { return fake::captured(hresource.out); }
std::string FrontEndTest::err() const { return fake::captured(hresource.err); }

std::string toolMessage(const char *table, int64_t code) {
    return std::string("kylogcfg/") + table + "/" + std::to_string(code) + "\n";
}

std::string libraryMessage(int64_t code) { return "brellog/errorcodes/" + std::to_string(code) + "\n"; }

/* The state each test of the front end starts from: a cleared argument record, a fake
 * library with nothing scripted, and both message streams captured. */
#ifndef KYLOGCFG_TESTS_FRONTEND_FIXTURE_H
#define KYLOGCFG_TESTS_FRONTEND_FIXTURE_H

#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string out() const;
    std::string err() const;
};

// What the fake formatter prints for one message of the tool's own bundle, or of another.
std::string toolMessage(const char *table, int64_t code);
std::string libraryMessage(int64_t code);

#endif

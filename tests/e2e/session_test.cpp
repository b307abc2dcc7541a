/* A product's life on one host as installation scripts drive the tool: an installation
 * registers two products and configures them, an upgrade changes them, an uninstall
 * takes everything away again; after each step the store's files and the product list
 * hold exactly what the steps put there.
 * SPDX-License-Identifier: MIT */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using Lines = std::vector<std::string>;
using Words = std::vector<std::string>;

// The section and setting lines of a store file, without its comments and blank lines.
Lines entries(const std::string &path)
{
    Lines found;
    for (const std::string &line : e2e::lines(e2e::readFile(path))) {
        // Order and duplicates are kept, so a comparison also notices a moved or doubled line. A
        // comment counts as one when # is its first character; an indented one would stay in the
        // result.
        if (!line.empty() && line[0] != '#') found.push_back(line);
    }
    return found;
}

class Session : public ::testing::Test {
protected:
    // One step of a script: every command must succeed quietly, as scripts run it.
    void step(const std::vector<Words> &commands)
    {
        // Each command is taken by value because -q is appended to it, and the list itself is
        // const. EXPECT lets the remaining commands run after a failure.
        for (Words words : commands) {
            words.push_back("-q");
            e2e::Result r = store.run(words);
            EXPECT_EQ(r.status, 0) << ::testing::PrintToString(words) << r.err;
            EXPECT_EQ(r.out + r.err, "") << ::testing::PrintToString(words);
        }
    }
    Lines registry() { return entries(store.dir() + "/products.cfg"); }
    Lines billing() { return entries(store.path("billing.cfg")); }
    Lines audit() { return entries(store.path("audit.cfg")); }
    Lines listed() { return e2e::lines(store.run({"--list", "-q"}).out); }

    e2e::Store store;
    // No step sets this line, yet each listing is expected to end with it, even after the
    // uninstall.
    const std::string toolsResDirLine = std::string("LoggingTools.L10nResourceDir = ") + e2e::testCatalogue;
};

TEST_F(Session, InstallUpgradeUninstall)
{
    // Both products are registered first because the later commands look them up by name. "bill"
    // is the second name of product 10, so its settings must land in billing.cfg.
    step({
        {"--add", "-p", "10", "-n", "billing,bill", "-c", store.path("billing.cfg")},
        {"--add", "-p", "20", "-n", "audit", "-c", store.path("audit.cfg")},
        {"--add", "-s", "JVMPath=/opt/jvm/bin/java"},
        {"--add", "-p", "bill", "-o", "Default", "-s", "LogDirectory=/var/log/billing", "-s", "DebugLevel=2"},
        {"--add", "-p", "bill", "-o", "7", "-s", "LogToStdout=true"},
        {"--add", "-p", "bill", "-g", "audit", "-s", "FileName=billing-audit.log"},
        {"--add", "-p", "audit", "-o", "3", "-s", "RolloverMode=Size", "-s", "MaxLogFileSizeKB=4096"},
    });
    EXPECT_EQ(registry(), (Lines{"[product 10]", "Names = \"billing,bill\"", "Path = \"" + store.path("billing.cfg") + "\"",
                                 "[product 20]", "Names = \"audit\"", "Path = \"" + store.path("audit.cfg") + "\""}));
    // Default as an originator is stored as 112. Sections stand in the order they were first
    // added, texts are quoted, numbers and booleans are not, and log set "audit" stays apart from
    // the product of that name.
    EXPECT_EQ(billing(), (Lines{"[originator 112]", "LogDirectory = \"/var/log/billing\"", "DebugLevel = 2",
                                "[originator 7]", "LogToStdout = true", "[logset \"audit\"]",
                                "FileName = \"billing-audit.log\""}));
    EXPECT_EQ(audit(), (Lines{"[originator 3]", "RolloverMode = Size", "MaxLogFileSizeKB = 4096"}));
    EXPECT_EQ(listed(), (Lines{"10\t\t billing,bill", "20\t\t audit", "JVMPath = /opt/jvm/bin/java", toolsResDirLine}));

    step({
        {"--add", "-p", "billing", "-o", "7", "-s", "LogToStdout=false", "-s", "DebugLevel=4"},
        {"--remove", "-p", "billing", "-o", "Default", "-s", "DebugLevel"},
        {"--add", "-p", "billing", "-g", "ALL", "-s", "RolloverAtLocalTime=2:30"},
        {"--remove", "-p", "audit", "-o", "3", "-s", "MaxLogFileSizeKB"},
        {"--add", "-p", "audit", "-g", "Default", "-s", "LogToStderr=true"},
        {"--add", "-s", "JVMPath=/opt/jvm17/bin/java"},
    });
    // LogToStdout changes in its old place while the new DebugLevel goes to the end of section 7.
    // Adding with -g ALL is stored under log set "Default", and 2:30 becomes seconds: 2 * 3600 +
    // 30 * 60 = 9000.
    EXPECT_EQ(billing(), (Lines{"[originator 112]", "LogDirectory = \"/var/log/billing\"", "[originator 7]",
                                "LogToStdout = false", "DebugLevel = 4", "[logset \"audit\"]",
                                "FileName = \"billing-audit.log\"", "[logset \"Default\"]",
                                "RolloverAtLocalTime = 9000"}));
    EXPECT_EQ(audit(), (Lines{"[originator 3]", "RolloverMode = Size", "[logset \"Default\"]", "LogToStderr = true"}));
    // Originators come before log sets, so the first Default is originator 112 and the last one is
    // the log set.
    EXPECT_EQ(e2e::lines(store.run({"--list", "-p", "billing", "-q"}).out),
              (Lines{"Default", "7", "audit", "Default"}));

    // Settings go before --delete, while the product's name can still be looked up. With --remove,
    // ALL takes out each section of its kind, unlike the --add above, which wrote a single one.
    step({
        {"--remove", "-p", "billing", "-o", "ALL"},
        {"--remove", "-p", "billing", "-g", "ALL"},
        {"--delete", "-p", "billing"},
        {"--remove", "-p", "audit", "-o", "3"},
        {"--remove", "-p", "audit", "-g", "Default"},
        {"--delete", "-p", "audit"},
        {"--remove", "-s", "JVMPath"},
    });
    EXPECT_EQ(registry(), Lines{});
    // Read raw rather than through entries(), so a leftover comment or blank line in a product's
    // file would fail here too.
    EXPECT_EQ(e2e::readFile(store.path("billing.cfg")), "");
    EXPECT_EQ(e2e::readFile(store.path("audit.cfg")), "");
    EXPECT_EQ(listed(), Lines{toolsResDirLine});
}

}  // namespace

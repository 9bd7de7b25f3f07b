#pragma once

#include "app/CScannerApp.h"
#include "TempProgramFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A program folder with a fixed log clock and the database module in its starting state;
// the application object is set up as start-up leaves it before loading suppliers.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a Jet fixture to Data/<name> and names it as Scanner.Vkn would.
    void UseFixture(const std::string& fixture, const std::string& name = "Farm.mdb");
    // Makes Data/<name> from SQL and names it.
    void UseSqlite(const std::string& sql, const std::string& name = "Farm.db");
    void UseDbPath(const std::string& relative);
    void WriteSettings(const std::string& content) const;

    // The messages of Scanner.Log in order; every line must carry the fixed time stamp.
    std::vector<std::string> LogMessages() const;
    // The path the layer opens for a name under Data/.
    std::string DataPath(const std::string& name) const;

    TempProgramFolder m_folder;
    CScannerApp& m_app = GetScannerApp();
};

// The log lines of a normal connect and command creation.
std::vector<std::string> ConnectLines();
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b);

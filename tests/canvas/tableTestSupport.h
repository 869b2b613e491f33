#pragma once

// What the window tests' tables share: a row is named in the test names by
// its own name, and the rows of a table over the views that the tool
// edition does not show are skipped for one reason.

#include "canvas/viewAxes.h"

#include <gtest/gtest.h>

#include <string>

// Names a parameterised test's row by the row's `name`.
struct rowName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        return info.param.name;
    }
};

// The tool edition's canvas has the top view alone.
constexpr const char *onlyTheTopViewInTheToolEdition = "the tool edition shows only the top view";

// A window test of a table over the views, on the fixture: the rows of the
// views the edition does not show are skipped, saying why, before the
// test's body runs.
template <typename Fixture, typename Row>
class viewTableTest : public Fixture, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (QV_EDITION_TOOL && this->GetParam().view != VIEW_TOP)
            GTEST_SKIP() << onlyTheTopViewInTheToolEdition;
    }
};

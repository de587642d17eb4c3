/*
 * Checks the parameter table against the values written out here: each parameter's id, name, saved
 * attribute, default, unit and range, the value step, the order of the float parameters, and that
 * converting to units and back is linear and returns the start value.
 */
#include <gtest/gtest.h>

#include "engine/ParameterTable.h"

#include <string>

// The table is the one place the plug-in states these facts, so it is checked against the
// values hosts and saved projects already rely on, written out here once more on purpose.
TEST (ParameterTable, HoldsThePublishedFacts)
{
    const struct
    {
        const ParameterInfo& parameter;
        const char *id, *name, *attribute;
        float defaultValue;
        const char* unit;
        double minimum, maximum;
    } expected[] = {
        { ParameterTable::enable, "dbEnable", "Enable", "dbEnable", 1.0f, "", 0.0, 1.0 },
        { ParameterTable::level, "dbMain", "Level", "dbMain", 0.5f, "dB", -12.0, 0.0 },
        { ParameterTable::sense, "dbSense", "Sense", "dbSense", 0.0f, "dB", -60.0, -30.0 },
        { ParameterTable::amount, "dbAmount", "Amount", "dbAmount", 1.0f, "%", 0.0, 100.0 },
        { ParameterTable::sideChain, "dbSideChain", "SideChain", "dbSideChain", 0.0f, "%", 0.0, 100.0 },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (std::string (e.parameter.id), e.id);
        EXPECT_EQ (std::string (e.parameter.name), e.name);
        EXPECT_EQ (std::string (e.parameter.savedAttribute), e.attribute);
        EXPECT_EQ (e.parameter.defaultValue, e.defaultValue);
        EXPECT_EQ (std::string (e.parameter.unit), e.unit);
        // The range is read through toUnits at the ends of 0 to 1, not from fields, so Level must
        // map 0 to -12 dB and 1 to 0 dB.
        EXPECT_EQ (e.parameter.toUnits (0.0), e.minimum);
        EXPECT_EQ (e.parameter.toUnits (1.0), e.maximum);
    }

    EXPECT_EQ (ParameterTable::valueStep, 0.001f);
}

TEST (ParameterTable, FloatParametersComeInTheHostsOrder)
{
    // Enable is not a float parameter; position i must hold ids[i].
    const char* ids[] = { "dbMain", "dbSense", "dbAmount", "dbSideChain" };
    // ASSERT stops the test here, so a wrong size never lets the loop index past either array.
    ASSERT_EQ (ParameterTable::floatParameters.size(), std::size (ids));

    for (std::size_t i = 0; i < std::size (ids); ++i)
        EXPECT_EQ (std::string (ParameterTable::floatParameters[i]->id), ids[i]);
}

// Linear means, for Level, -12 + v * 12: 0.25 gives -9 dB; for Sense, -60 + v * 30: 0.2 gives -54
// dB.
TEST (ParameterTable, UnitConversionsAreLinearAndInverse)
{
    const struct
    {
        const ParameterInfo& parameter;
        double v, units;
    } cases[] = {
        { ParameterTable::level, 0.5, -6.0 },  { ParameterTable::level, 0.25, -9.0 }, { ParameterTable::sense, 0.5, -45.0 },
        { ParameterTable::sense, 0.2, -54.0 }, { ParameterTable::amount, 0.4, 40.0 }, { ParameterTable::sideChain, 0.75, 75.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.parameter.id) + " at " + std::to_string (c.v));
        EXPECT_DOUBLE_EQ (c.parameter.toUnits (c.v), c.units);
        // Converting the units back must give v again, so each conversion undoes the other.
        EXPECT_DOUBLE_EQ (c.parameter.fromUnits (c.units), c.v);
    }
}

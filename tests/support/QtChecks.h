#pragma once

// QTest's checks report to QTest's own log, which GoogleTest never reads: a
// failing QTRY_* would end the test early and let it pass. Every test
// source gets this header first, so QTest's waits fail through GoogleTest.

#include <QTest>

#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement) ASSERT_TRUE(static_cast<bool>(statement)) << #statement

#undef QVERIFY2
#define QVERIFY2(statement, description)                                                       \
    ASSERT_TRUE(static_cast<bool>(statement)) << #statement << ": " << (description)

#undef QCOMPARE
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected) << #actual " == " #expected

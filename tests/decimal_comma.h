// Tests that read or write numbers also run under German (tarnel_test_decimal_comma in
// tests/CMakeLists.txt), where the C library's decimal point is ",". The application object
// applies that locale; when it is not installed the run would quietly test "C" instead, so it
// fails.
#pragma once

#include <QTest>
#include <clocale>
#include <cstring>

namespace tarnel::test {

// Call from initTestCase(), after the application object exists.
inline void VerifyDecimalCommaLocale() {
    if (!qEnvironmentVariableIsSet("TARNEL_TEST_DECIMAL_COMMA")) return;
    const char* point = std::localeconv()->decimal_point;
    QVERIFY2(std::strcmp(point, ",") == 0,
             qPrintable(QStringLiteral("locale \"%1\" is not active (decimal point \"%2\"); "
                                       "scripts/deps.sh generates it")
                            .arg(qEnvironmentVariable("LC_ALL"), QString::fromLatin1(point))));
}

}  // namespace tarnel::test

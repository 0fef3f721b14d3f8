// The number forms, the same from either unit that defines them: this file is built twice, into
// tests_engine with the desktop's unit (std::to_chars) and into tests_number_text_web with the web build's
// (the C library's printf), so that the web's twin is held to the desktop's results on this machine.
#include "engine/eng_number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace
{
TEST(NumberText, FixedFormsTakeExactlyTheDecimalsAsked)
{
    // Rounding works on the exact binary value, and exact ties go to the even digit: 0.5 gives 0
    // but 1.5 gives 2. A carry may lengthen the number, as 99.996f becomes 100.00. A negative
    // count of decimals acts as 0, so 1.25 with -3 gives 1.
    const struct
    {
        double Value;
        int Decimals;
        const char *Text;
    } cases[] = {
        {0, 0, "0"},
        {0, 2, "0.00"},
        {-3.25, 2, "-3.25"},
        {2.345f, 1, "2.3"},
        {99.996f, 2, "100.00"},
        {-0.75, 0, "-1"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {1.25, -3, "1"},
        {16777216, 0, "16777216"},
        {1e20f, 0, "100000002004087734272"},
        {std::numeric_limits<double>::max(), 0,
         "17976931348623157081452742373170435679807056752584499659891747680315"
         "72607800285387605895586327668781715404589535143824642343213268894641"
         "82768467546703537516986049910576551282076245490090389328944075868508"
         "45513394230458323690322294816580855933212334827479782620414472316873"
         "8177180919299881250404026184124858368"},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatFixedNumber(c.Value, c.Decimals), c.Text);
    }
}

TEST(NumberText, GeneralFormsKeepThePrecisionAndDropTrailingZeros)
{
    // Precision counts significant digits, and 0 acts as 1. The exponent form begins where the
    // decimal exponent reaches the precision or drops below -4: 123456789012345 has exponent 14
    // and stays plain at precision 15, while 1e15 does not; 0.0001 stays plain and 1e-5 does not.
    const struct
    {
        double Value;
        int Precision;
        const char *Text;
    } cases[] = {
        {0, 15, "0"},
        {-18.8, 15, "-18.8"},
        {0.1 + 0.2, 15, "0.3"},
        {1.0 / 3, 15, "0.333333333333333"},
        {2147483647, 15, "2147483647"},
        {1e15, 15, "1e+15"},
        {123456789012345.0, 15, "123456789012345"},
        {1e-5, 15, "1e-05"},
        {0.0001, 15, "0.0001"},
        {1e300, 15, "1e+300"},
        {5e-324, 15, "4.94065645841247e-324"},
        {2.5, 1, "2"},
        {2.5, 0, "2"},
        {std::numeric_limits<double>::infinity(), 15, "inf"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatGeneralNumber(c.Value, c.Precision), c.Text);
    }
    EXPECT_EQ(FormatGeneralNumber(std::nan(""), 15), "nan");
}

TEST(NumberText, ReadsDecimalNumbersThatFillTheText)
{
    // A well-formed number too large for a double is told apart from text that is no number:
    // 1.8e308 lies just above the largest double, about 1.797e308. A leading space, a plus sign or
    // any character left over makes the text invalid.
    const struct
    {
        const char *Text;
        TNumberRead Result;
        double Value;
    } cases[] = {
        {"1.5", TNumberRead::Ok, 1.5},
        {"-18.8", TNumberRead::Ok, -18.8},
        {"0", TNumberRead::Ok, 0},
        {"1e308", TNumberRead::Ok, 1e308},
        {"6.02e23", TNumberRead::Ok, 6.02e23},
        {"1e400", TNumberRead::OutOfRange, 0},
        {"-1e400", TNumberRead::OutOfRange, 0},
        {"1.8e308", TNumberRead::OutOfRange, 0},
        {"", TNumberRead::Invalid, 0},
        {"-", TNumberRead::Invalid, 0},
        {"abc", TNumberRead::Invalid, 0},
        {"1.5x", TNumberRead::Invalid, 0},
        {" 1.5", TNumberRead::Invalid, 0},
        {"+1.5", TNumberRead::Invalid, 0},
        {"--1", TNumberRead::Invalid, 0},
        {"1,5", TNumberRead::Invalid, 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.Text);
        // No row holds -7, so finding it afterwards shows that a failed read left the caller's
        // value untouched.
        double value = -7;
        EXPECT_EQ(ReadDecimalNumber(c.Text, value), c.Result);
        EXPECT_EQ(value, c.Result == TNumberRead::Ok ? c.Value : -7);
    }
}

TEST(NumberText, TheProcessLocaleDoesNotChangeThePoint)
{
    // A null locale only queries the setting. The answer is copied because later setlocale calls
    // may overwrite the string it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a conversion that followed the locale would give "1234,50"
    // and stop reading "2.5" at the point. Systems differ in how they spell the locale's name,
    // hence two attempts.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    const std::string fixed = FormatFixedNumber(1234.5, 2);
    const std::string general = FormatGeneralNumber(-18.8, 15);
    double read = 0;
    const TNumberRead result = ReadDecimalNumber("2.5", read);
    // The locale belongs to the whole process, so it is put back before the checks, which then
    // cannot leave it changed for other tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(result, TNumberRead::Ok);
    EXPECT_EQ(read, 2.5);
    EXPECT_EQ(fixed, "1234.50");
    EXPECT_EQ(general, "-18.8");
}
} // namespace

#include "flow/WeekOfYear.h"

#include <gtest/gtest.h>

using namespace sahm;

TEST(WeekOfYear, weeks_start_on_sunday_and_the_first_holds_the_first_of_january) {
    struct Case {
        int year, month, day, week;
        const char* why;
    } cases[] = {
        {2023, 1, 1, 1, "the year begins on a Sunday"},
        {2023, 1, 7, 1, "its first Saturday"},
        {2023, 1, 8, 2, "the next Sunday starts week 2"},
        {2022, 1, 1, 1, "the year begins on a Saturday: a one-day week 1"},
        {2022, 1, 2, 2, "and week 2 the next day"},
        {2022, 12, 31, 53, "so its last Saturday is in week 53"},
        {2024, 2, 29, 9, "a leap day"},
        {2024, 7, 13, 28, "the last day before the store shows"},
        {2024, 7, 14, 29, "the first day it shows"},
        {2024, 12, 31, 53, "a leap year that begins on a Monday"},
        {2000, 12, 30, 53, "a leap year that begins on a Saturday"},
        {2000, 12, 31, 54, "ends with a one-day week 54"},
        {2100, 3, 1, 10, "not a leap year, though divisible by four"},
    };
    for (const Case& c : cases) {
        CivilTime date;
        date.year = c.year;
        date.month = c.month;
        date.day = c.day;
        date.weekday = 3;  // a wrong weekday must not matter
        EXPECT_EQ(weekOfYear(date), c.week) << c.year << "-" << c.month << "-" << c.day << ": " << c.why;
    }
}

TEST(WeekOfYear, a_date_out_of_range_counts_as_the_nearest_real_day) {
    CivilTime date;
    date.year = 2023;
    date.month = 2;
    date.day = 31;
    EXPECT_EQ(weekOfYear(date), weekOfYear(CivilTime{2023, 2, 28}));
    date.month = 13;
    date.day = 40;
    EXPECT_EQ(weekOfYear(date), 53);
}

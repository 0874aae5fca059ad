/*
 * Converts between system_clock times and text: full UTC timestamps in both directions, and the
 * bare time of day in UTC or local time. The UTC writers share civilOf, which splits a time into
 * calendar fields. parseIsoUtc accepts just the 24-character form that isoUtc writes, so a time
 * survives the round trip to the millisecond.
 */
#include "reads/iso_time.h"

#include <cstdio>
#include <ctime>

namespace vq::reads {

namespace {

struct Civil {
    int year;
    unsigned month, day;
    long hour, minute, second, millisecond;
};

Civil civilOf(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // floor, not a cast: times before 1970 must land in the earlier day and second.
    const auto ms = floor<milliseconds>(t);
    // One millisecond before 1970 falls in day -1, leaving 23:59:59.999 on 1969-12-31; rounding
    // toward zero would leave a negative time of day.
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<long>(clock.hours().count()),
            static_cast<long>(clock.minutes().count()),
            static_cast<long>(clock.seconds().count()),
            static_cast<long>(clock.subseconds().count())};
}

} // namespace

std::string isoUtc(std::chrono::system_clock::time_point t) {
    const Civil c = civilOf(t);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", c.year, c.month,
                  c.day, c.hour, c.minute, c.second, c.millisecond);
    return text;
}

std::optional<std::chrono::system_clock::time_point> parseIsoUtc(std::string_view text) {
    using namespace std::chrono;
    // YYYY-MM-DDThh:mm:ss.mmmZ, every digit where isoUtc puts one.
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    // Equal length makes text[i] valid for every position of the shape.
    if (text.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 'd' in the shape stands for a digit; any other character must match itself.
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    // Needs no checks of its own, as the loop above has proved these positions to be digits.
    const auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                              day{static_cast<unsigned>(number(8, 2))}};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The shape lets through impossible dates such as 2023-02-29, which date.ok() refuses. A leap
    // second written as 60 is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{number(20, 3)};
}

std::string timeOfDayUtc(std::chrono::system_clock::time_point t) {
    const Civil c = civilOf(t);
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", c.hour, c.minute, c.second);
    return text;
}

std::string timeOfDayLocal(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // floor, as timeOfDayUtc: a time before 1970 lands in the earlier second.
    const std::time_t seconds = floor<std::chrono::seconds>(t).time_since_epoch().count();
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads do not share a result. If the
    // conversion fails, the UTC time is returned with nothing in the text to show it.
    if (::localtime_r(&seconds, &local) == nullptr) {
        return timeOfDayUtc(t);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace vq::reads

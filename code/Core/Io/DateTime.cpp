/*
 * Turns local calendar fields into an epoch through mktime and serializes that single count.
 */
#include "Core/Io/DateTime.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane
{

DateTime::DateTime(const std::tm& calendar)
{
	// mktime normalises its argument; the caller's record stays as it was.
	std::tm copy = calendar;
	m_epoch = uint64_t(int64_t(std::mktime(&copy)));
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
	std::tm calendar{};
	// std::tm counts years from 1900 and months from 0, so March 2024 is stored as year 124, month
	// 2.
	calendar.tm_year = year - 1900;
	calendar.tm_mon = month - 1;
	calendar.tm_mday = day;
	calendar.tm_hour = hour;
	calendar.tm_min = minute;
	calendar.tm_sec = second;
	calendar.tm_isdst = 0;
	m_epoch = uint64_t(int64_t(std::mktime(&calendar)));
}

bool DateTime::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint64_t>(L"epoch", m_epoch);
}

}

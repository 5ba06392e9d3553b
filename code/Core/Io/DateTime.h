#pragma once

#include <cstdint>
#include <ctime>

namespace korvane
{

class ISerializer;

/*! A moment as seconds since 1970-01-01 00:00 UTC, the count mktime gives for local calendar
 * fields. A plain value without type record; it serializes as the member "epoch".
 */
class DateTime
{
public:
	//! Epoch 0.
	DateTime() = default;

	explicit DateTime(uint64_t epoch) : m_epoch(epoch) {}

	//! mktime of the record.
	explicit DateTime(const std::tm& calendar);

	//! Month 1 to 12, day 1 to 31, taken as local time with daylight saving off.
	DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

	uint64_t getEpoch() const { return m_epoch; }

	bool serialize(ISerializer& serializer);

	bool operator==(const DateTime& other) const { return m_epoch == other.m_epoch; }

	bool operator!=(const DateTime& other) const { return m_epoch != other.m_epoch; }

private:
	uint64_t m_epoch = 0;
};

}

/*
 * Keeps process-wide atomic switches that make chosen audio calls fail once, or mark the device
 * stalled until reset.
 */
#include <atomic>
#include "Platform/XAudio2/FailureSwitch.h"

namespace korvane::xaudio2
{
namespace
{

std::atomic<unsigned> s_pending{ 0 };
std::atomic<bool> s_stalled{ false };

unsigned bit(FailurePoint point)
{
	return 1u << unsigned(point);
}

}

void failNext(FailurePoint point)
{
	s_pending.fetch_or(bit(point));
}

bool takeFailure(FailurePoint point)
{
	// fetch_and returns the earlier bits, so one caller takes each failure.
	return (s_pending.fetch_and(~bit(point)) & bit(point)) != 0;
}

void setDeviceStalled(bool stalled)
{
	s_stalled = stalled;
}

bool isDeviceStalled()
{
	return s_stalled;
}

}

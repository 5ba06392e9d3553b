/*
 * Keeps one atomic count for the whole process, raised by initialize and lowered by finalize.
 */
#include "Net/Network.h"

#include <atomic>

namespace korvane::net
{
namespace
{

std::atomic<int32_t> s_startCount{ 0 };

}

bool Network::initialize()
{
	s_startCount.fetch_add(1);
	return true;
}

void Network::finalize()
{
	s_startCount.fetch_sub(1);
}

int32_t Network::getStartCount()
{
	return s_startCount.load();
}

}

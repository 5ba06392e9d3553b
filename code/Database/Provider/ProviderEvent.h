#pragma once

#include <cstdint>

namespace korvane::db
{

/*! Kinds of database change events. The numbers are stored by the providers that share events
 * between processes, so they never change; there is no kind 1.
 */
enum ProviderEvent : int32_t
{
	PeInvalid = 0,
	PeCommited = 2,
	PeReverted = 3,
	PeRenamed = 4,
	PeRemoved = 5
};

}

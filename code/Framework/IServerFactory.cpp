/*
 * Defines the type record of IServerFactory, with korvane::Object as base.
 */
#include "Framework/IServerFactory.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IServerFactory", IServerFactory, korvane::Object)

}

/*
 * Defines the type record of IEnvironment, with korvane::Object as base.
 */
#include "Framework/IEnvironment.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IEnvironment", IEnvironment, korvane::Object)

}

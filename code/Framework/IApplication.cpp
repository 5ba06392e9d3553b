/*
 * Defines the type record of IApplication, with korvane::Object as base.
 */
#include "Framework/IApplication.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IApplication", IApplication, korvane::Object)

}

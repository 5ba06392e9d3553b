/*
 * Implements the runtime type record for the abstract frame timing.
 */
#include "Framework/State/IUpdateInfo.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IUpdateInfo", IUpdateInfo, korvane::Object)

}

/*
 * Gives the abstract ISharedMemory its type record, with Object as base.
 */
#include "Core/System/ISharedMemory.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ISharedMemory", ISharedMemory, Object)

}

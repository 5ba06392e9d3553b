#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.IActionVM", IActionVM, Object)

void IActionVM::beginBudget()
{
}

void IActionVM::endBudget()
{
}

bool IActionVM::chargeWork(uint64_t /*units*/)
{
	return true;
}

bool IActionVM::admitText(uint64_t /*length*/)
{
	return true;
}

}

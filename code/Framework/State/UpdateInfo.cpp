#include "Framework/State/UpdateInfo.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.UpdateInfo", UpdateInfo, IUpdateInfo)

float UpdateInfo::getInterval() const
{
	const float interval = 1.0f - (m_simulationTime - m_stateTime) / m_simulationDeltaTime;
	// Written so that a quotient that is not a number (0 / 0) gives 1.
	if (!(interval < 1.0f))
		return 1.0f;
	if (!(interval > 0.0f))
		return 0.0f;
	return interval;
}

}

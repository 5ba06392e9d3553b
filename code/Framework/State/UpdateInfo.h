#pragma once

#include "Framework/State/IUpdateInfo.h"

namespace palisar
{

/*! The application's timing record, a plain value: the application advances its own and hands
 * the render thread a copy.
 */
class UpdateInfo : public IUpdateInfo
{
	KORVANE_RTTI_CLASS;

public:
	float m_totalTime = 0.0f;
	float m_stateTime = 0.0f;
	float m_simulationTime = 0.0f;
	float m_simulationDeltaTime = 0.0f;
	int32_t m_simulationFrequency = 0;
	float m_frameDeltaTime = 0.0f;
	uint64_t m_frame = 0;

	float getTotalTime() const override { return m_totalTime; }
	float getStateTime() const override { return m_stateTime; }
	float getSimulationTime() const override { return m_simulationTime; }
	float getSimulationDeltaTime() const override { return m_simulationDeltaTime; }
	int32_t getSimulationFrequency() const override { return m_simulationFrequency; }
	float getFrameDeltaTime() const override { return m_frameDeltaTime; }
	uint64_t getFrame() const override { return m_frame; }
	float getInterval() const override;
};

}

/*
 * Runs a linear fade between two end values: setEnabled chooses the ends, update counts the
 * remaining time down and stores the result, and apply hands it to a chain. Equal ends mean that
 * no fade is running.
 */
#include "Shared/Effect/PostProcessEffect.h"

#include "Render/ParameterHandle.h"
#include "World/PostProcess/PostProcess.h"

using namespace korvane;

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.PostProcessEffect", PostProcessEffect, korvane::Object)

PostProcessEffect::PostProcessEffect()
	: m_parameter(render::getParameterHandle(L"FxBlur"))
{
}

void PostProcessEffect::setEnabled(bool enabled)
{
	if (enabled == m_enabled)
		return;
	const float target = enabled ? 1.0f : 0.0f;
	if (target != m_to)
	{
		m_from = m_to;
		m_remaining = m_duration = 1.0f;
		m_to = target;
	}
	m_enabled = enabled;
}

void PostProcessEffect::update(float deltaTime)
{
	if (m_from != m_to)
	{
		m_remaining -= deltaTime;
		if (m_remaining <= 0.0f)
		{
			m_remaining = 0.0f;
			m_from = m_to;
		}
	}
	// From 0 to 1 with 0.25 s left this is 1 + (0 - 1) * 0.25 / 1 = 0.75. Equal ends skip the
	// division, as m_duration is 0 until the first fade.
	const float value = m_from == m_to ? m_from : m_to + (m_from - m_to) * m_remaining / m_duration;
	m_value.store(value, std::memory_order_release);
}

void PostProcessEffect::apply(world::PostProcess* postProcess) const
{
	if (postProcess)
		postProcess->setParameter(m_parameter, getValue());
}

}

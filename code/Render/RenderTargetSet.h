#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/ITexture.h"

namespace korvane::render
{

/*! Colour targets of one size with an optional depth-stencil surface. The targets belong to
 * the set and are destroyed with it.
 */
class RenderTargetSet : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Releases all targets and the depth-stencil surface.
	virtual void destroy() = 0;

	virtual int32_t getWidth() const = 0;

	virtual int32_t getHeight() const = 0;

	//! Null when index is not below the number of targets.
	virtual Ref<ITexture> getColorTexture(int32_t index) const = 0;

	//! Exchanges two colour targets (ping-pong rendering).
	virtual void swap(int32_t index1, int32_t index2) = 0;

	//! Copies target index into buffer as rows of width × 4 bytes without gaps.
	virtual bool read(int32_t index, void* buffer) const = 0;

	bool isContentValid() const { return m_contentValid.load(std::memory_order_acquire); }

	void setContentValid(bool contentValid) { m_contentValid.store(contentValid, std::memory_order_release); }

protected:
	// Set by the thread that draws into the set, read by the one that builds frames.
	std::atomic<bool> m_contentValid{ false };
};

}

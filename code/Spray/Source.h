#pragma once

#include <cstdint>
#include "Core/Math/Transform.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::spray
{

class EmitterInstance;
struct EmitterUpdateContext;

/*! Creates the particles of an emitter. The emitter instance decides how many an update needs;
 * the source builds each from its shape and hands it over with EmitterInstance::addPoint.
 * Sources are shared description objects: emit changes only the context's generator and the
 * instance.
 */
class Source : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Writes "rate"; false when that fails.
	bool serialize(ISerializer& serializer) override;

	//! Binds the resources the source needs; the base needs none.
	virtual bool bind(resource::IResourceManager* resourceManager);

	virtual void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const = 0;

	//! Particles per second for a continuous layer, the burst size for a layer that emits once.
	float getRate() const { return m_rate; }

	void setRate(float rate) { m_rate = rate; }

private:
	float m_rate = 0.0f;
};

}

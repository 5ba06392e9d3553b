#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/ICubeTexture.h"
#include "Render/IndexBuffer.h"
#include "Render/IProgram.h"
#include "Render/IProgramCompiler.h"
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"
#include "Render/IVolumeTexture.h"
#include "Render/ProgramResource.h"
#include "Render/RenderTargetSet.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{

/*! The render system: the one graphics device of the process and the maker of every
 * texture, buffer, target set and program. Create operations answer null on failure.
 */
class IRenderSystem : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Opens the graphics API and creates the system's window and device.
	virtual bool create(const RenderSystemCreateDesc& desc) = 0;

	virtual void destroy() = 0;

	virtual int32_t getDisplayModeCount() const = 0;

	virtual DisplayMode getDisplayMode(int32_t index) const = 0;

	virtual DisplayMode getCurrentDisplayMode() const = 0;

	//! Pumps the thread's window messages; false once a quit message was seen.
	virtual bool handleMessages() = 0;

	virtual Ref<IRenderView> createRenderView(const RenderViewEmbeddedDesc& desc) = 0;

	virtual Ref<IRenderView> createRenderView(const RenderViewDefaultDesc& desc) = 0;

	virtual Ref<VertexBuffer> createVertexBuffer(const VertexElements& vertexElements, uint32_t bufferSize, bool dynamic) = 0;

	virtual Ref<IndexBuffer> createIndexBuffer(IndexType indexType, uint32_t bufferSize, bool dynamic) = 0;

	virtual Ref<ISimpleTexture> createSimpleTexture(const SimpleTextureCreateDesc& desc) = 0;

	virtual Ref<ICubeTexture> createCubeTexture(const CubeTextureCreateDesc& desc) = 0;

	virtual Ref<IVolumeTexture> createVolumeTexture(const VolumeTextureCreateDesc& desc) = 0;

	virtual Ref<RenderTargetSet> createRenderTargetSet(const RenderTargetSetCreateDesc& desc) = 0;

	virtual Ref<IProgram> createProgram(const ProgramResource* programResource) = 0;

	virtual Ref<IProgramCompiler> createProgramCompiler() const = 0;
};

}

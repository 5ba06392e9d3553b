#pragma once

#include <cstdint>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::render
{
class ITexture;
}

namespace korvane::render
{

/*! A vertex and pixel shader pair with its constant and sampler tables. Parameters are
 * addressed by parameter handle; one the program does not use is ignored. Values are kept in
 * the program and reach the device when it next draws.
 */
class IProgram : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void destroy() = 0;

	virtual void setFloatParameter(int32_t handle, float value) = 0;

	virtual void setFloatArrayParameter(int32_t handle, const float* values, int32_t length) = 0;

	virtual void setVectorParameter(int32_t handle, const Vector4& value) = 0;

	virtual void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length) = 0;

	virtual void setMatrixParameter(int32_t handle, const Matrix44& value) = 0;

	virtual void setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length) = 0;

	//! Null unbinds; the program keeps a reference to the texture it holds.
	virtual void setTextureParameter(int32_t handle, ITexture* texture) = 0;

	virtual void setStencilReference(uint32_t value) = 0;
};

}

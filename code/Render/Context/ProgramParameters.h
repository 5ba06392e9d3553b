#pragma once

#include <cstdint>
#include <string>
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"

namespace korvane::render
{
class ITexture;
class RenderContext;
class Shader;
}

namespace korvane::render
{

/*! The shader parameters of one render block: a technique and a packed list of records written
 * straight into a render context's frame heap, between beginParameters and endParameters, during
 * which nothing else may be allocated from that context. Allocated from the heap itself
 * (RenderContext::allocBlock).
 *
 * A record that would not fit before the heap's end is not written; the list is then marked
 * overflowed, endParameters empties it with a warning and the context refuses to queue a block
 * that carries it. Textures are held by the context until it is flushed, so a list may be applied
 * any number of times, or never.
 */
class ProgramParameters
{
public:
	//! Record type codes, as stored in the heap.
	enum RecordType : int32_t
	{
		RtCombination = 0,
		RtFloat = 1,
		RtFloatArray = 2,
		RtVector = 3,
		RtVectorArray = 4,
		RtMatrix = 5,
		RtMatrixArray = 6,
		RtTexture = 7,
		RtStencilReference = 8
	};

	void beginParameters(RenderContext* context);

	void endParameters(RenderContext* context);

	//! 0 selects no technique.
	void setTechnique(int32_t handle);

	//! A combination switch.
	void setBooleanParameter(int32_t handle, bool value);

	void setFloatParameter(int32_t handle, float value);

	void setFloatArrayParameter(int32_t handle, const float* values, int32_t count);

	void setVectorParameter(int32_t handle, const Vector4& value);

	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t count);

	void setMatrixParameter(int32_t handle, const Matrix44& value);

	void setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t count);

	//! Null allowed: it empties the shader's entry for the handle.
	void setTextureParameter(int32_t handle, ITexture* texture);

	void setTextureParameter(const std::wstring& name, ITexture* texture);

	void setStencilReference(uint32_t value);

	//! Applies the technique, then the records in the order they were written.
	void fixup(Shader* shader) const;

	int32_t getTechnique() const { return m_technique; }

	const uint8_t* getBegin() const { return m_begin; }

	const uint8_t* getEnd() const { return m_end; }

	//! True when a record did not fit in the heap; such a list holds no records after endParameters.
	bool isOverflowed() const { return m_overflowed; }

private:
	int32_t m_technique = 0;
	uint8_t* m_begin = nullptr;
	uint8_t* m_end = nullptr;
	// Set while the list is open: the heap's end and the context that receives the records.
	uint8_t* m_limit = nullptr;
	RenderContext* m_context = nullptr;
	bool m_overflowed = false;

	/*! Writes a record's header at the next 4-byte boundary and moves the end past a value of
	 * valueSize bytes starting valueOffset bytes into the record, rounded up to valueAlign. Null
	 * (and the list overflowed) when the record would not end before the heap's end.
	 */
	uint8_t* writeRecord(int32_t handle, RecordType type, uint32_t valueOffset, uint32_t valueAlign, uint64_t valueSize, uint8_t*& outValue);

	//! A record of one value right after the header (rounded up to valueAlign).
	template <typename T>
	void writeValue(int32_t handle, RecordType type, uint32_t valueAlign, const T& value);

	//! A record of a count and then the values, from offset 12 rounded up to valueAlign.
	template <typename T>
	void writeArray(int32_t handle, RecordType type, uint32_t valueAlign, const T* values, int32_t count);
};

}

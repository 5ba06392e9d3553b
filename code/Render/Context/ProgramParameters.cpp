/*
 * Stores shader parameters as bytes in the context's heap and replays them on a shader later.
 * Between beginParameters() and endParameters() the setters append through writeRecord(), which
 * moves m_end; endParameters() then moves the heap's current position past the list. fixup() finds
 * a record only from the sizes and roundings of those before it, so each setter's value size and
 * alignment must match its case there, and a new record type needs both.
 */
#include "Render/Context/ProgramParameters.h"

#include <cstring>
#include "Render/Context/RenderContext.h"
#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
namespace
{

// Offsets inside a record: the header, then a count for arrays.
constexpr uint32_t ValueOffset = 8;
constexpr uint32_t ArrayValueOffset = 12;

// The alignment must be a power of two: 0x1009 to 16 gives 0x1018 & ~0xF = 0x1010.
uintptr_t alignUp(uintptr_t address, uintptr_t align)
{
	return (address + (align - 1)) & ~(align - 1);
}

const uint8_t* alignUp(const uint8_t* address, uintptr_t align)
{
	return address + (alignUp(reinterpret_cast<uintptr_t>(address), align) - reinterpret_cast<uintptr_t>(address));
}

// Copying avoids an aligned read: a texture pointer is stored on a 4-byte boundary, which may be
// too little for an 8-byte pointer.
template <typename T>
T load(const uint8_t* at)
{
	T value;
	std::memcpy(&value, at, sizeof(T));
	return value;
}

template <typename T>
void store(uint8_t* at, const T& value)
{
	std::memcpy(at, &value, sizeof(T));
}

}

void ProgramParameters::beginParameters(RenderContext* context)
{
	m_context = context;
	// Only the position is taken; the heap's own stays put until endParameters(), so another
	// allocation meanwhile would get the same bytes.
	m_begin = m_end = context->m_heapCurrent;
	m_limit = context->m_heapEnd;
	m_overflowed = false;
}

void ProgramParameters::endParameters(RenderContext* context)
{
	// A list that ran out of room is emptied whole: half a list would set the wrong values.
	if (m_overflowed)
		m_end = m_begin;
	// Commits the records; a list that was never begun has a null end and leaves the heap alone.
	if (m_end)
		context->m_heapCurrent = m_end;
	// A null limit closes the list: writeRecord() refuses records from here on.
	m_limit = nullptr;
	m_context = nullptr;
}

void ProgramParameters::setTechnique(int32_t handle)
{
	// Kept outside the records, so it takes no heap, survives an overflow, and the last call wins.
	m_technique = handle;
}

uint8_t* ProgramParameters::writeRecord(int32_t handle, RecordType type, uint32_t valueOffset, uint32_t valueAlign, uint64_t valueSize,
	uint8_t*& outValue)
{
	// One overflow refuses all later records too, even smaller ones that would fit, since the list
	// will be emptied anyway.
	if (!m_limit || m_overflowed)
		return nullptr;
	// For a 16-byte value aligned to 16, with m_end at 0x1009, the record starts at 0x100C, the
	// value at 0x1014 rounded up to 0x1020, and m_end becomes 0x1030.
	const uintptr_t record = alignUp(reinterpret_cast<uintptr_t>(m_end), 4);
	const uintptr_t value = alignUp(record + valueOffset, valueAlign);
	const uintptr_t limit = reinterpret_cast<uintptr_t>(m_limit);
	// Like every allocation from the heap, a record fits only when it ends strictly before the end.
	if (value >= limit || valueSize >= uint64_t(limit - value))
	{
		m_overflowed = true;
		return nullptr;
	}
	uint8_t* recordAt = m_end + (record - reinterpret_cast<uintptr_t>(m_end));
	store(recordAt, handle);
	store(recordAt + 4, int32_t(type));
	outValue = recordAt + (value - record);
	m_end = outValue + valueSize;
	return recordAt;
}

template <typename T>
void ProgramParameters::writeValue(int32_t handle, RecordType type, uint32_t valueAlign, const T& value)
{
	uint8_t* at;
	if (writeRecord(handle, type, ValueOffset, valueAlign, sizeof(T), at))
		store(at, value);
}

template <typename T>
void ProgramParameters::writeArray(int32_t handle, RecordType type, uint32_t valueAlign, const T* values, int32_t count)
{
	// A negative count writes nothing and is no overflow; 0 still writes a record with its count.
	if (count < 0)
		return;
	uint8_t* at;
	if (uint8_t* record = writeRecord(handle, type, ArrayValueOffset, valueAlign, uint64_t(count) * sizeof(T), at))
	{
		store(record + ValueOffset, count);
		std::memcpy(at, values, size_t(count) * sizeof(T));
	}
}

void ProgramParameters::setBooleanParameter(int32_t handle, bool value)
{
	// The single byte can leave m_end unaligned; the next record's start is rounded up to 4 again,
	// both in writing and in fixup().
	writeValue(handle, RtCombination, 1, uint8_t(value ? 1 : 0));
}

void ProgramParameters::setFloatParameter(int32_t handle, float value)
{
	writeValue(handle, RtFloat, 4, value);
}

void ProgramParameters::setFloatArrayParameter(int32_t handle, const float* values, int32_t count)
{
	writeArray(handle, RtFloatArray, 4, values, count);
}

void ProgramParameters::setVectorParameter(int32_t handle, const Vector4& value)
{
	writeValue(handle, RtVector, 16, value);
}

void ProgramParameters::setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t count)
{
	writeArray(handle, RtVectorArray, 16, values, count);
}

void ProgramParameters::setMatrixParameter(int32_t handle, const Matrix44& value)
{
	writeValue(handle, RtMatrix, 16, value);
}

void ProgramParameters::setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t count)
{
	writeArray(handle, RtMatrixArray, 16, values, count);
}

void ProgramParameters::setTextureParameter(int32_t handle, ITexture* texture)
{
	uint8_t* at;
	// Leaves before holding the texture when no record will refer to it.
	if (!writeRecord(handle, RtTexture, ValueOffset, 4, sizeof(ITexture*), at))
		return;
	store(at, texture);
	// The context holds the reference until it is flushed, so the record may be applied any number of times.
	m_context->holdTexture(texture);
}

void ProgramParameters::setTextureParameter(const std::wstring& name, ITexture* texture)
{
	setTextureParameter(getParameterHandle(name), texture);
}

void ProgramParameters::setStencilReference(uint32_t value)
{
	// The stencil reference has no handle, so 0 fills the field.
	writeValue(0, RtStencilReference, 4, value);
}

void ProgramParameters::fixup(Shader* shader) const
{
	if (m_technique != 0)
		shader->setTechnique(m_technique);

	const uint8_t* at = m_begin;
	while (at && at < m_end)
	{
		at = alignUp(at, 4);
		// Fewer than 8 bytes cannot hold a header.
		if (at + ValueOffset > m_end)
			break;
		const int32_t handle = load<int32_t>(at);
		const int32_t type = load<int32_t>(at + 4);
		switch (type)
		{
		case RtCombination:
			shader->setCombination(handle, at[ValueOffset] != 0);
			at += ValueOffset + 1;
			break;
		case RtFloat:
			shader->setFloatParameter(handle, load<float>(at + ValueOffset));
			at += ValueOffset + sizeof(float);
			break;
		case RtFloatArray:
		{
			const int32_t count = load<int32_t>(at + ValueOffset);
			// Needs no rounding: 12 bytes past a 4-byte boundary is already aligned for floats.
			const uint8_t* values = at + ArrayValueOffset;
			shader->setFloatArrayParameter(handle, reinterpret_cast<const float*>(values), count);
			at = values + size_t(count) * sizeof(float);
			break;
		}
		case RtVector:
		{
			// Must repeat the writer's rounding, or this value and the records after it would be
			// read from the wrong place.
			const uint8_t* value = alignUp(at + ValueOffset, 16);
			shader->setVectorParameter(handle, *reinterpret_cast<const Vector4*>(value));
			at = value + sizeof(Vector4);
			break;
		}
		case RtVectorArray:
		{
			const int32_t count = load<int32_t>(at + ValueOffset);
			const uint8_t* values = alignUp(at + ArrayValueOffset, 16);
			shader->setVectorArrayParameter(handle, reinterpret_cast<const Vector4*>(values), count);
			at = values + size_t(count) * sizeof(Vector4);
			break;
		}
		case RtMatrix:
		{
			const uint8_t* value = alignUp(at + ValueOffset, 16);
			shader->setMatrixParameter(handle, *reinterpret_cast<const Matrix44*>(value));
			at = value + sizeof(Matrix44);
			break;
		}
		case RtMatrixArray:
		{
			const int32_t count = load<int32_t>(at + ValueOffset);
			const uint8_t* values = alignUp(at + ArrayValueOffset, 16);
			shader->setMatrixArrayParameter(handle, reinterpret_cast<const Matrix44*>(values), count);
			at = values + size_t(count) * sizeof(Matrix44);
			break;
		}
		case RtTexture:
			shader->setTextureParameter(handle, resource::ResourceRef<ITexture>(load<ITexture*>(at + ValueOffset)));
			at += ValueOffset + sizeof(ITexture*);
			break;
		case RtStencilReference:
			shader->setStencilReference(load<uint32_t>(at + ValueOffset));
			at += ValueOffset + sizeof(uint32_t);
			break;
		default:
			at += ValueOffset;
			break;
		}
	}
}

}

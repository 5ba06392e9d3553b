#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"

namespace korvane::weather
{

/*! A square grid of two-byte samples, row after row. Clouds bind it and keep it; what the two
 * bytes mean is left to whoever reads them.
 */
class CloudMask : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Every byte 255; the size must not be negative.
	explicit CloudMask(int32_t size);

	int32_t getSize() const { return m_size; }

	//! size × size × 2 bytes.
	std::vector<uint8_t>& getSamples() { return m_samples; }

	const std::vector<uint8_t>& getSamples() const { return m_samples; }

private:
	int32_t m_size;
	std::vector<uint8_t> m_samples;
};

}

namespace korvane::resource
{

//! Cloud masks are made from assets whose object is a cloud mask resource.
template <>
struct AssetType<weather::CloudMask>
{
	static const TypeInfo& getTypeInfo();
};

}

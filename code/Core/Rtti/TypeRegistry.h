#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane
{

class TypeInfo;

// Type records sorted by name (code unit by code unit), found by binary search. The process has
// one, behind TypeInfo's static functions. Not synchronised: filled before other threads start.
class TypeRegistry
{
public:
	static constexpr uint32_t GrowStep = 1024;

	constexpr TypeRegistry() noexcept = default;

	// Equal names go after those already there.
	void insert(const TypeInfo* type);

	// One record of that name, or null.
	const TypeInfo* find(std::wstring_view name) const;

	void findAllOf(const TypeInfo& base, std::vector<const TypeInfo*>& outTypes) const;

	uint32_t getCount() const { return m_count; }
	uint32_t getCapacity() const { return m_capacity; }
	const TypeInfo* getType(uint32_t index) const { return m_types[index]; }

	// Frees the slots. The process's registry is never destroyed: records stay valid until exit.
	void clear();

private:
	const TypeInfo** m_types = nullptr;
	uint32_t m_count = 0;
	uint32_t m_capacity = 0;
};

}

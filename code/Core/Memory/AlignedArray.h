#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include "Core/Assert.h"
#include "Core/Memory/SystemHeap.h"

namespace korvane
{

// Growable array of values in 16-byte aligned storage (vectors, transforms, keys), so that its
// elements can be loaded with aligned SIMD instructions. Grows to the needed count rounded down
// to a multiple of 64, plus 64, or to twice the capacity when that is more. When storage cannot be
// had an assertion is reported and the operation leaves the array as it was.
template <typename T>
class AlignedArray
{
public:
	static constexpr std::size_t Alignment = alignof(T) > 16 ? alignof(T) : 16;

	AlignedArray() noexcept = default;

	AlignedArray(const AlignedArray& other) { insert(end(), other.begin(), other.end()); }

	AlignedArray(AlignedArray&& other) noexcept
		: m_elements(std::exchange(other.m_elements, nullptr))
		, m_size(std::exchange(other.m_size, 0))
		, m_capacity(std::exchange(other.m_capacity, 0))
	{
	}

	~AlignedArray() { clear(); }

	AlignedArray& operator=(const AlignedArray& other)
	{
		if (this != &other)
		{
			clear();
			insert(end(), other.begin(), other.end());
		}
		return *this;
	}

	AlignedArray& operator=(AlignedArray&& other) noexcept
	{
		if (this != &other)
		{
			clear();
			m_elements = std::exchange(other.m_elements, nullptr);
			m_size = std::exchange(other.m_size, 0);
			m_capacity = std::exchange(other.m_capacity, 0);
		}
		return *this;
	}

	// Exactly `capacity` elements when there are fewer.
	void reserve(uint32_t capacity) { reallocate(capacity); }

	void push_back(const T& value)
	{
		if (m_size < m_capacity)
		{
			new (m_elements + m_size) T(value);
			++m_size;
			return;
		}
		// The value may live in this array: copy it before the storage moves.
		T copy(value);
		if (grow(m_size + 1))
		{
			new (m_elements + m_size) T(std::move(copy));
			++m_size;
		}
	}

	// Growing copies the fill value into the new slots; shrinking only lowers the size.
	void resize(uint32_t size, const T& fill = T())
	{
		if (size > m_size)
		{
			const T copy(fill);
			if (!grow(size))
				return;
			std::uninitialized_fill(m_elements + m_size, m_elements + size, copy);
		}
		else
			std::destroy(m_elements + size, m_elements + m_size);
		m_size = size;
	}

	// Inserts copies of [first, last) before `position`; returns the position of the first copy.
	T* insert(T* position, const T* first, const T* last)
	{
		const uint32_t index = uint32_t(position - m_elements);
		const uint32_t count = uint32_t(last - first);
		if (count == 0)
			return m_elements + index;

		// A range inside this array is copied out before anything moves.
		if (m_elements && first < m_elements + m_size && last > m_elements)
		{
			AlignedArray copy;
			copy.insert(copy.end(), first, last);
			if (copy.size() != count)
				return m_elements + index;
			return insert(m_elements + index, copy.begin(), copy.end());
		}

		if (!grow(m_size + count))
			return m_elements + index;

		// Open a gap of `count` slots at index, moving the tail up from the back.
		T* data = m_elements;
		for (uint32_t i = m_size; i > index; --i)
		{
			const uint32_t to = i - 1 + count;
			if (to >= m_size)
				new (data + to) T(std::move(data[i - 1]));
			else
				data[to] = std::move(data[i - 1]);
		}
		for (uint32_t k = 0; k < count; ++k)
		{
			const uint32_t to = index + k;
			if (to >= m_size)
				new (data + to) T(first[k]);
			else
				data[to] = first[k];
		}
		m_size += count;
		return m_elements + index;
	}

	// Destroys the elements and frees the storage.
	void clear()
	{
		std::destroy(m_elements, m_elements + m_size);
		SystemHeap::deallocateAligned(m_elements);
		m_elements = nullptr;
		m_size = 0;
		m_capacity = 0;
	}

	uint32_t size() const noexcept { return m_size; }
	uint32_t capacity() const noexcept { return m_capacity; }
	bool empty() const noexcept { return m_size == 0; }

	T& operator[](uint32_t index) noexcept { return m_elements[index]; }
	const T& operator[](uint32_t index) const noexcept { return m_elements[index]; }

	T* begin() noexcept { return m_elements; }
	T* end() noexcept { return m_elements + m_size; }
	const T* begin() const noexcept { return m_elements; }
	const T* end() const noexcept { return m_elements + m_size; }

	T& front() noexcept { return m_elements[0]; }
	T& back() noexcept { return m_elements[m_size - 1]; }
	const T& front() const noexcept { return m_elements[0]; }
	const T& back() const noexcept { return m_elements[m_size - 1]; }

private:
	T* m_elements = nullptr;
	uint32_t m_size = 0;
	uint32_t m_capacity = 0;

	bool grow(uint32_t needed)
	{
		if (needed <= m_capacity)
			return true;
		// At least doubling keeps appending amortised constant time; steps of 64 alone made
		// filling an array one element at a time quadratic.
		const uint64_t stepped = (uint64_t(needed) & ~uint64_t(63)) + 64;
		const uint64_t capacity = std::max(stepped, uint64_t(m_capacity) * 2);
		return reallocate(capacity > UINT32_MAX ? UINT32_MAX : uint32_t(capacity));
	}

	bool reallocate(uint32_t capacity)
	{
		if (capacity <= m_capacity)
			return true;
		T* elements = nullptr;
		if (uint64_t(capacity) * sizeof(T) <= uint64_t(PTRDIFF_MAX))
			elements = static_cast<T*>(SystemHeap::allocateAligned(std::size_t(capacity) * sizeof(T), Alignment));
		if (!elements)
		{
			core::reportAssertion("elements", __FILE__, __LINE__, L"Out of memory");
			return false;
		}
		std::uninitialized_move(m_elements, m_elements + m_size, elements);
		std::destroy(m_elements, m_elements + m_size);
		SystemHeap::deallocateAligned(m_elements);
		m_elements = elements;
		m_capacity = capacity;
		return true;
	}
};

}

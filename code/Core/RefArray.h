#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>
#include "Core/Assert.h"
#include "Core/Ref.h"

namespace korvane
{

// One slot of a RefArray, as indexing returns it: reads as the pointer, and assignment keeps
// the slot's reference counted.
template <typename T>
class RefSlot
{
public:
	explicit RefSlot(T** slot) noexcept : m_slot(slot) {}

	T* ptr() const noexcept { return *m_slot; }
	operator T*() const noexcept { return *m_slot; }
	T* operator->() const noexcept { return *m_slot; }

	// Stores before releasing the old object, whose destruction may free the array.
	RefSlot& operator=(T* object)
	{
		if (object)
			object->addReference();
		if (T* old = std::exchange(*m_slot, object))
			old->release();
		return *this;
	}

	RefSlot& operator=(const RefSlot& other) { return *this = other.ptr(); }

private:
	T** m_slot;
};

// Array of reference holders: pointer array, size and capacity. Each non-null pointer among the
// first size slots owns one reference; a slot may hold null.
template <typename T>
class RefArray
{
public:
	class const_iterator
	{
	public:
		using iterator_category = std::random_access_iterator_tag;
		using value_type = T*;
		using difference_type = std::ptrdiff_t;
		using pointer = T* const*;
		using reference = T* const&;

		const_iterator() noexcept = default;
		explicit const_iterator(T** slot) noexcept : m_slot(slot) {}

		T* operator*() const noexcept { return *m_slot; }
		T* operator->() const noexcept { return *m_slot; }
		T* operator[](difference_type n) const noexcept { return m_slot[n]; }

		const_iterator& operator++() noexcept { ++m_slot; return *this; }
		const_iterator operator++(int) noexcept { const_iterator old = *this; ++m_slot; return old; }
		const_iterator& operator--() noexcept { --m_slot; return *this; }
		const_iterator operator--(int) noexcept { const_iterator old = *this; --m_slot; return old; }
		const_iterator& operator+=(difference_type n) noexcept { m_slot += n; return *this; }
		const_iterator& operator-=(difference_type n) noexcept { m_slot -= n; return *this; }
		const_iterator operator+(difference_type n) const noexcept { return const_iterator(m_slot + n); }
		const_iterator operator-(difference_type n) const noexcept { return const_iterator(m_slot - n); }
		difference_type operator-(const const_iterator& other) const noexcept { return m_slot - other.m_slot; }

		auto operator<=>(const const_iterator&) const noexcept = default;

	protected:
		friend class RefArray;
		T** m_slot = nullptr;
	};

	class iterator : public const_iterator
	{
	public:
		iterator() noexcept = default;
		explicit iterator(T** slot) noexcept : const_iterator(slot) {}

		iterator& operator++() noexcept { ++this->m_slot; return *this; }
		iterator operator++(int) noexcept { iterator old = *this; ++this->m_slot; return old; }
		iterator& operator--() noexcept { --this->m_slot; return *this; }
		iterator operator--(int) noexcept { iterator old = *this; --this->m_slot; return old; }
		iterator& operator+=(typename const_iterator::difference_type n) noexcept { this->m_slot += n; return *this; }
		iterator& operator-=(typename const_iterator::difference_type n) noexcept { this->m_slot -= n; return *this; }
		iterator operator+(typename const_iterator::difference_type n) const noexcept { return iterator(this->m_slot + n); }
		iterator operator-(typename const_iterator::difference_type n) const noexcept { return iterator(this->m_slot - n); }
		using const_iterator::operator-;
	};

	RefArray() noexcept = default;

	// Exactly `size` null slots.
	explicit RefArray(uint32_t size)
	{
		if (size > 0 && reallocate(size))
			m_size = size;
	}

	RefArray(const RefArray& other)
	{
		if (other.m_size > 0 && reallocate(other.m_size))
		{
			for (uint32_t i = 0; i < other.m_size; ++i)
			{
				m_items[i] = other.m_items[i];
				if (m_items[i])
					m_items[i]->addReference();
			}
			m_size = other.m_size;
		}
	}

	RefArray(RefArray&& other) noexcept
		: m_items(other.m_items), m_size(other.m_size), m_capacity(other.m_capacity)
	{
		other.m_items = nullptr;
		other.m_size = other.m_capacity = 0;
	}

	RefArray& operator=(const RefArray& other)
	{
		if (this != &other)
		{
			RefArray copy(other);
			swap(copy);
		}
		return *this;
	}

	RefArray& operator=(RefArray&& other) noexcept
	{
		if (this != &other)
		{
			reset();
			swap(other);
		}
		return *this;
	}

	~RefArray() { reset(); }

	void swap(RefArray& other) noexcept
	{
		std::swap(m_items, other.m_items);
		std::swap(m_size, other.m_size);
		std::swap(m_capacity, other.m_capacity);
	}

	void push_back(T* object)
	{
		if (object)
			object->addReference();
		if (!grow(m_size + 1))
		{
			if (object)
				object->release();
			return;
		}
		m_items[m_size++] = object;
	}

	void push_front(T* object)
	{
		if (object)
			object->addReference();
		if (!grow(m_size + 1))
		{
			if (object)
				object->release();
			return;
		}
		for (uint32_t i = m_size; i > 0; --i)
			m_items[i] = m_items[i - 1];
		m_items[0] = object;
		++m_size;
	}

	// Exactly `capacity` slots when there are fewer.
	void reserve(uint32_t capacity) { reallocate(capacity); }

	void resize(uint32_t size)
	{
		if (size > m_size)
		{
			if (!grow(size))
				return;
			for (uint32_t i = m_size; i < size; ++i)
				m_items[i] = nullptr;
		}
		else
		{
			for (uint32_t i = size; i < m_size; ++i)
				releaseSlot(i);
		}
		m_size = size;
	}

	// Releases every object; capacity and storage stay.
	void clear()
	{
		for (uint32_t i = 0; i < m_size; ++i)
			releaseSlot(i);
		m_size = 0;
	}

	// Releases every object and frees the storage.
	void reset()
	{
		clear();
		delete[] m_items;
		m_items = nullptr;
		m_capacity = 0;
	}

	iterator erase(const const_iterator& where)
	{
		const uint32_t index = uint32_t(where.m_slot - m_items);
		releaseSlot(index);
		for (uint32_t i = index; i + 1 < m_size; ++i)
			m_items[i] = m_items[i + 1];
		m_items[--m_size] = nullptr;
		return iterator(m_items + index);
	}

	iterator erase(const const_iterator& first, const const_iterator& last)
	{
		const uint32_t from = uint32_t(first.m_slot - m_items);
		const uint32_t to = uint32_t(last.m_slot - m_items);
		const uint32_t count = to - from;
		for (uint32_t i = from; i < to; ++i)
			releaseSlot(i);
		for (uint32_t i = to; i < m_size; ++i)
			m_items[i - count] = m_items[i];
		for (uint32_t i = m_size - count; i < m_size; ++i)
			m_items[i] = nullptr;
		m_size -= count;
		return iterator(m_items + from);
	}

	// Erases the first slot holding `object`, if any.
	void remove(const T* object)
	{
		iterator where = find(begin(), end(), object);
		if (where != end())
			erase(where);
	}

	iterator find(const const_iterator& first, const const_iterator& last, const T* object) const
	{
		for (T** slot = first.m_slot; slot != last.m_slot; ++slot)
		{
			if (*slot == object)
				return iterator(slot);
		}
		return iterator(last.m_slot);
	}

	iterator begin() noexcept { return iterator(m_items); }
	iterator end() noexcept { return iterator(m_items + m_size); }
	const_iterator begin() const noexcept { return const_iterator(m_items); }
	const_iterator end() const noexcept { return const_iterator(m_items + m_size); }

	uint32_t size() const noexcept { return m_size; }
	uint32_t capacity() const noexcept { return m_capacity; }
	bool empty() const noexcept { return m_size == 0; }

	T* operator[](uint32_t index) const noexcept { return m_items[index]; }
	RefSlot<T> operator[](uint32_t index) noexcept { return RefSlot<T>(m_items + index); }

	T* front() const noexcept { return m_items[0]; }
	T* back() const noexcept { return m_items[m_size - 1]; }

private:
	static constexpr uint32_t MaxCapacity = (1u << 30) - 1;

	T** m_items = nullptr;
	uint32_t m_size = 0;
	uint32_t m_capacity = 0;

	void releaseSlot(uint32_t index)
	{
		if (T* object = m_items[index])
		{
			m_items[index] = nullptr;
			object->release();
		}
	}

	// Growth rule: the needed count rounded down to a multiple of 32, plus 32; a large array grows
	// by at least half its capacity (rounded up to a multiple of 32), so that filling it one at a
	// time copies each slot a bounded number of times instead of once per 32 additions.
	bool grow(uint32_t needed)
	{
		if (needed <= m_capacity)
			return true;
		const uint64_t rounded = (uint64_t(needed) & ~uint64_t(31)) + 32;
		// Never past the largest array reallocate makes, where the plain rule would still fit.
		const uint64_t geometric = std::min((uint64_t(m_capacity) + m_capacity / 2 + 31) & ~uint64_t(31), uint64_t(MaxCapacity));
		const uint64_t capacity = std::max(rounded, geometric);
		return reallocate(capacity > UINT32_MAX ? UINT32_MAX : uint32_t(capacity));
	}

	// Moves the references into a new array of exactly `capacity` slots; the tail reads null.
	bool reallocate(uint32_t capacity)
	{
		if (capacity <= m_capacity)
			return true;
		T** items = capacity <= MaxCapacity ? new (std::nothrow) T*[capacity] : nullptr;
		if (!items)
		{
			core::reportAssertion("items", __FILE__, __LINE__, L"");
			return false;
		}
		for (uint32_t i = 0; i < m_size; ++i)
			items[i] = m_items[i];
		for (uint32_t i = m_size; i < capacity; ++i)
			items[i] = nullptr;
		delete[] m_items;
		m_items = items;
		m_capacity = capacity;
		return true;
	}
};

}

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include "Core/Memory/FixedBlockPool.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane::script
{

/*! The object holders of script values: 1,024 of them in one block with a free list, so that
 * converting arguments costs a few pointer moves. When all are taken, holders come from the heap.
 * Not locked: script values live on the main thread only. Destroyed at exit with the other
 * singletons; holders still in use then are not released.
 */
class AnyRefPool final : public IRegisteredSingleton
{
public:
	static constexpr uint32_t Capacity = 1024;

	static AnyRefPool& getInstance();

	//! A holder of the object (null allowed), which gains one reference.
	Ref<Object>* alloc(Object* object);

	//! Releases the holder's object and takes the holder back; null is ignored.
	void release(Ref<Object>* holder);

	//! Holders of the block not in use.
	uint32_t getFreeCount() const;

	void destroy() override;

private:
	// Raw bytes: a free holder's first word links the free list, so holders are made in place.
	std::unique_ptr<uint8_t[]> m_storage;
	FixedBlockPool m_freeList;

	static std::atomic<AnyRefPool*> s_instance;

	AnyRefPool();

	~AnyRefPool() override;
};

}

#include <new>
#include "Core/Singleton/SingletonRegistry.h"
#include "Script/AnyRefPool.h"

namespace korvane::script
{

std::atomic<AnyRefPool*> AnyRefPool::s_instance{ nullptr };

AnyRefPool::AnyRefPool()
	: m_storage(new uint8_t[Capacity * sizeof(Ref<Object>)])
	, m_freeList(Capacity, m_storage.get(), uint32_t(sizeof(Ref<Object>)))
{
}

AnyRefPool::~AnyRefPool() = default;

AnyRefPool& AnyRefPool::getInstance()
{
	return makeSingleton(s_instance, [] {
		auto* pool = new AnyRefPool();
		SingletonRegistry::getInstance().add(pool);
		return pool;
	});
}

Ref<Object>* AnyRefPool::alloc(Object* object)
{
	if (void* block = m_freeList.allocate())
		return new (block) Ref<Object>(object);
	// More object values alive than the block holds: the heap serves, and release tells them apart.
	return new Ref<Object>(object);
}

void AnyRefPool::release(Ref<Object>* holder)
{
	if (!holder)
		return;
	// The holder goes back before the object is released: the object's destructor may free
	// script values of its own.
	Object* object = holder->detach();
	if (m_freeList.contains(holder))
	{
		holder->~Ref<Object>();
		m_freeList.free(holder);
	}
	else
		delete holder;
	if (object)
		object->release();
}

uint32_t AnyRefPool::getFreeCount() const
{
	return m_freeList.getFreeCount();
}

void AnyRefPool::destroy()
{
	s_instance.store(nullptr, std::memory_order_release);
	delete this;
}

}

/*
 * Raises the counter when a Scope begins and lowers it when it ends; the counter must outlive its
 * scopes.
 */
#include "Core/Misc/ScopeCounter.h"

namespace korvane
{

ScopeCounter::Scope::Scope(ScopeCounter& counter)
	: m_counter(counter)
{
	m_counter.m_count.fetch_add(1);
}

ScopeCounter::Scope::~Scope()
{
	m_counter.m_count.fetch_sub(1);
}

}

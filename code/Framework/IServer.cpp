/*
 * Supplies the servers' default operations; reconfigure answers true so that a server keeping it
 * does not stop a pass.
 */
#include "Framework/IServer.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IServer", IServer, korvane::Object)

void IServer::createResourceFactories(IEnvironment*)
{
}

void IServer::createEntityFactories(IEnvironment*)
{
}

bool IServer::reconfigure(const korvane::Settings*)
{
	return true;
}

void IServer::destroy()
{
}

}

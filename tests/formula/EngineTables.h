#pragma once
// The engine's symbol tables and a default data source, installed as the
// host installs them, for the formula test fixtures (engine and built-ins).

#include <memory>

#include "core/HostAlloc.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"

class EngineTables {
protected:
    // Fresh tables and an empty default source; fill(m_builtins) registers the
    // built-in routines once the tables are in place.
    template <class Fill>
    void InstallEngineTables(Fill fill)
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        ClearCompileErrors();
        m_formulas = new CSymbolMap;
        m_shared = new CSymbolMap;
        m_builtins = new CSymbolMap;
        SetEngineTables(m_formulas, m_shared, m_builtins);
        fill(m_builtins);
        m_source = std::make_unique<CQKDataSource>(nullptr, 0);
        SetDefaultDataSource(m_source.get());
    }
    void RemoveEngineTables()
    {
        ClearCompileErrors();
        SetDefaultDataSource(nullptr);
        m_source.reset();
        CSymbolMap::DeleteAll(m_formulas, true);
        CSymbolMap::DeleteAll(m_shared, true);
        CSymbolMap::DeleteAll(m_builtins, true);
        SetEngineTables(nullptr, nullptr, nullptr);
    }

    CSymbolMap* m_formulas = nullptr;
    CSymbolMap* m_shared = nullptr;
    CSymbolMap* m_builtins = nullptr;
    std::unique_ptr<CQKDataSource> m_source;
};

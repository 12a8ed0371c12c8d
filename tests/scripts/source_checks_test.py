"""The namespace rule of scripts/check-module-order and the nodes of scripts/include-graph,
on small header texts and paths rather than on the tree."""
import importlib.machinery
import importlib.util
import pathlib
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent.parent / "scripts"


def load(name: str):
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(SCRIPTS / name))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


order = load("check-module-order")
graph = load("include-graph")


def faults(header: str, own: str) -> list[tuple[int, str]]:
    return order.foreign_namespaces(order.code_only(header), own)


class NamespaceRule(unittest.TestCase):
    def test_headers(self):
        cases = [
            ("own namespace and one inside it", "namespace base::json {\nint f();\n}\n", []),
            ("a top-level name of its own", "#pragma once\n\nnamespace json {\nint f();\n}\n", [(3, "json")]),
            ("another module's namespace", "namespace store::localdb {\nbool g();\n}\n", [(1, "store::localdb")]),
            ("forward declarations only",
             "namespace framework {\nclass AppHandle;\nstruct Call;\n}\n"
             "namespace boost::asio {\nclass io_context;\ntemplate <typename T> class basic_timer;\n"
             "enum class Mode : int;\nnamespace ip { class tcp; }\n}\n", []),
            ("a definition beside forward declarations",
             "namespace framework {\nclass AppHandle;\nclass Window {};\n}\n", [(1, "framework")]),
            ("a foreign name nested inside its own",
             "namespace base {\nnamespace json {\nint f();\n}\n}\n", []),
            ("names in comments, literals and the preprocessor",
             "// namespace json {\n/* namespace json { */\nconst char* a = \"namespace json {\";\n"
             "const char* b = R\"x(namespace json { \" })x\";\n#define OPEN namespace json {\n"
             "namespace base {\nchar c = '{';\n}\n", []),
            ("an alias opens nothing", "namespace json = base::json;\nnamespace base {\n}\n", []),
            ("the second block is foreign",
             "namespace base {\nvoid f() { if (true) { } }\n}\n\nnamespace paths {\nint g();\n}\n", [(5, "paths")]),
        ]
        for name, header, expected in cases:
            with self.subTest(name):
                self.assertEqual(faults(header, "base"), expected)

    def test_module_namespaces(self):
        for module, namespace in [("base", "base"), ("patent-document-model", "patent_document_model"),
                                  ("shell/startup", "shell"), ("folioscan", "folioscan")]:
            with self.subTest(module):
                self.assertEqual(order.module_namespace(module), namespace)


class GraphNodes(unittest.TestCase):
    def test_a_nested_module_is_a_node_of_its_own(self):
        nodes = ["commands", "shell", "shell/startup"]
        for path, node in [("shell/startup/run.cpp", "shell/startup"), ("shell/config/app_config.h", "shell"),
                           ("shell/startup.h", "shell"), ("commands/x/y.h", "commands"), ("other/z.h", None)]:
            with self.subTest(path):
                self.assertEqual(graph.node_of(path, nodes), node)


if __name__ == "__main__":
    unittest.main()

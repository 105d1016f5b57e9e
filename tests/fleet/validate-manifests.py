#!/usr/bin/python3
"""Validates Kubernetes manifests and node-problem-detector plugin configurations offline.

validate-manifests.py FILE...  (.yaml: Kubernetes objects; .json: a custom plugin monitor)

Each object is walked against the models of the Kubernetes client library installed here
(Debian's python3-kubernetes, API 1.22): every field must be one the model has, of its type,
and every field the model requires must be there. A field the API gained after 1.22 passes
only when NEWER_FIELDS names it, with the version that brought it, and its contents are
checked against the shape given there. Placeholders the manifests ask the user to replace
(NODE_NAME, CPUS) are replaced with sample values first. Prints the newer fields found and
every fault; exits 1 when any file has a fault.
"""
import json
import re
import sys

import kubernetes.client as k8s
import yaml
from kubernetes.utils import parse_quantity

PLACEHOLDERS = {"NODE_NAME": "node-1", "CPUS": "2"}

# (model, field) -> (the API version that brought it, the shape of its contents): a shape is
# a type name, a list of one shape, a dict of field -> shape (a field ending in "!" is
# required), or a set of the allowed strings.
NEWER_FIELDS = {
    ("V1JobSpec", "podFailurePolicy"): (
        "batch/v1 Job, Kubernetes 1.26 (beta since 1.25)",
        {
            "rules!": [
                {
                    "action!": {"FailJob", "Ignore", "Count"},
                    "onExitCodes": {
                        "containerName": "str",
                        "operator!": {"In", "NotIn"},
                        "values!": ["int"],
                    },
                    "onPodConditions": [{"type!": "str", "status": {"True", "False", "Unknown"}}],
                }
            ]
        },
    ),
}

NPD_SHAPE = {
    "plugin!": {"custom"},
    "pluginConfig!": {
        "invoke_interval": "str",
        "timeout": "str",
        "max_output_length": "int",
        "concurrency": "int",
        "enable_message_change_based_condition_update": "bool",
    },
    "source!": "str",
    "metricsReporting": "bool",
    "conditions": [{"type!": "str", "reason!": "str", "message!": "str"}],
    "rules!": [
        {
            "type!": {"temporary", "permanent"},
            "condition": "str",
            "reason!": "str",
            "path!": "str",
            "args": ["str"],
            "timeout": "str",
        }
    ],
}

PRIMITIVES = {"str": str, "int": int, "bool": bool, "float": (int, float)}


class Checker:
    def __init__(self):
        self.faults = []
        self.newer = []
        self.config = k8s.Configuration()
        self.config.client_side_validation = True

    def fault(self, path, text):
        self.faults.append(f"{path}: {text}")

    def primitive(self, value, name, path):
        if name in ("object", "datetime", "date"):
            return
        expected = PRIMITIVES[name]
        if isinstance(value, bool) and name != "bool" or not isinstance(value, expected):
            self.fault(path, f"{value!r} is not a {name}")

    def required(self, cls):
        probe = cls.__new__(cls)
        probe.local_vars_configuration = self.config
        names = []
        for attr in cls.openapi_types:
            try:
                setattr(probe, attr, None)
            except ValueError:
                names.append(attr)
        return names

    def model(self, value, type_name, path):
        if type_name.startswith("list["):
            if not isinstance(value, list):
                return self.fault(path, "not a list")
            for i, item in enumerate(value):
                self.model(item, type_name[5:-1], f"{path}[{i}]")
            return
        if type_name.startswith("dict("):
            if not isinstance(value, dict):
                return self.fault(path, "not a map")
            inner = type_name[5:-1].split(", ", 1)[1]
            for key, item in value.items():
                self.model(item, inner, f"{path}.{key}")
            return
        if type_name in PRIMITIVES or type_name in ("object", "datetime", "date"):
            return self.primitive(value, type_name, path)
        cls = getattr(k8s, type_name)
        if not isinstance(value, dict):
            return self.fault(path, f"not an object ({type_name})")
        by_key = {key: attr for attr, key in cls.attribute_map.items()}
        for key, item in value.items():
            if key in by_key:
                self.model(item, cls.openapi_types[by_key[key]], f"{path}.{key}")
            elif (type_name, key) in NEWER_FIELDS:
                version, shape = NEWER_FIELDS[(type_name, key)]
                self.newer.append(f"{path}.{key}: {version}")
                self.shape(item, shape, f"{path}.{key}")
            else:
                self.fault(path, f"unknown field {key!r} in {type_name} (API 1.22)")
        for attr in self.required(cls):
            if cls.attribute_map[attr] not in value:
                self.fault(path, f"{type_name} requires {cls.attribute_map[attr]!r}")

    def shape(self, value, shape, path):
        if isinstance(shape, str):
            return self.primitive(value, shape, path)
        if isinstance(shape, set):
            if value not in shape:
                self.fault(path, f"{value!r} is none of {sorted(shape)}")
            return
        if isinstance(shape, list):
            if not isinstance(value, list):
                return self.fault(path, "not a list")
            for i, item in enumerate(value):
                self.shape(item, shape[0], f"{path}[{i}]")
            return
        if not isinstance(value, dict):
            return self.fault(path, "not an object")
        fields = {name.rstrip("!"): sub for name, sub in shape.items()}
        for key, item in value.items():
            if key not in fields:
                self.fault(path, f"unknown field {key!r}")
            else:
                self.shape(item, fields[key], f"{path}.{key}")
        for name in shape:
            if name.endswith("!") and name[:-1] not in value:
                self.fault(path, f"requires {name[:-1]!r}")


def model_name(doc):
    group_version = doc.get("apiVersion", "")
    version = group_version.split("/")[-1]
    return version[:1].upper() + version[1:] + doc.get("kind", "")


def check_pod(checker, pod, path):
    """What the API server would refuse, or what these manifests promise, beyond the model."""
    for i, container in enumerate(pod.get("containers", [])):
        resources = container.get("resources", {})
        for kind in ("requests", "limits"):
            for name, quantity in resources.get(kind, {}).items():
                try:
                    parse_quantity(quantity)
                except ValueError:
                    checker.fault(f"{path}.containers[{i}].resources.{kind}.{name}",
                                  f"{quantity!r} is not a quantity")


def check_semantics(checker, docs, path):
    classes = {d["metadata"]["name"]: d for d in docs if d.get("kind") == "PriorityClass"}
    for n, doc in enumerate(docs):
        where = f"{path}#{n}"
        name = doc.get("metadata", {}).get("name", "")
        if not re.fullmatch(r"[a-z0-9]([-a-z0-9.]{0,251}[a-z0-9])?", name):
            checker.fault(where, f"name {name!r} is not a DNS subdomain")
        pod = doc.get("spec", {}).get("template", {}).get("spec", {})
        check_pod(checker, pod, f"{where}.spec.template.spec")
        if doc.get("kind") == "Job":
            spec = doc["spec"]
            policy = spec.get("podFailurePolicy")
            if policy and pod.get("restartPolicy") != "Never":
                checker.fault(where, "podFailurePolicy needs the pod's restartPolicy Never")
            names = {c.get("name") for c in pod.get("containers", [])}
            for rule in (policy or {}).get("rules", []):
                container = rule.get("onExitCodes", {}).get("containerName")
                if container and container not in names:
                    checker.fault(where, f"podFailurePolicy names no container {container!r}")
            for c in pod.get("containers", []):
                r = c.get("resources", {})
                if r.get("requests") != r.get("limits") or "cpu" not in r.get("limits", {}):
                    checker.fault(where, f"container {c.get('name')!r} is not Guaranteed")
                elif parse_quantity(r["limits"]["cpu"]) % 1:
                    checker.fault(where, f"container {c.get('name')!r} asks part of a CPU")
        if doc.get("kind") == "DaemonSet":
            wanted = pod.get("priorityClassName")
            if wanted not in classes:
                checker.fault(where, f"priority class {wanted!r} is not defined beside it")
            elif classes[wanted].get("preemptionPolicy") != "Never":
                checker.fault(where, f"priority class {wanted!r} may preempt")


def check_file(name):
    checker = Checker()
    with open(name) as f:
        text = f.read()
    for placeholder, sample in PLACEHOLDERS.items():
        text = text.replace(placeholder, sample)
    if name.endswith(".json"):
        try:
            config = json.loads(text)
        except ValueError as e:
            checker.fault(name, f"not JSON: {e}")
        else:
            checker.shape(config, NPD_SHAPE, name)
            conditions = {c.get("type") for c in config.get("conditions", [])}
            for i, rule in enumerate(config.get("rules", [])):
                if rule.get("type") == "permanent" and rule.get("condition") not in conditions:
                    checker.fault(f"{name}.rules[{i}]", "a permanent rule's condition is not declared")
                if not str(rule.get("path", "")).startswith("/"):
                    checker.fault(f"{name}.rules[{i}]", "path is not absolute")
    else:
        try:
            docs = [d for d in yaml.safe_load_all(text) if d is not None]
        except yaml.YAMLError as e:
            docs = []
            checker.fault(name, f"not YAML: {e}")
        for n, doc in enumerate(docs):
            cls = model_name(doc) if isinstance(doc, dict) else ""
            if not hasattr(k8s, cls):
                checker.fault(f"{name}#{n}", f"no model for {cls!r} in API 1.22")
                continue
            checker.model(doc, cls, f"{name}#{n}")
        if not checker.faults:
            check_semantics(checker, docs, name)
    for line in checker.newer:
        print(f"newer than API 1.22: {line}")
    for line in checker.faults:
        print(line)
    return not checker.faults


def main(names):
    if not names:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 64
    return 0 if all([check_file(name) for name in names]) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

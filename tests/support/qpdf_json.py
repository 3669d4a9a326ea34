#!/usr/bin/python3
"""What qpdf's JSON (qpdf --json) tells of a PDF file, one query a run:
    tests/support/qpdf_json.py QUERY file.pdf [--password=P] [ARG ...]

QUERY and what it prints:
    pages             the object number of each page, one a line
    contents          the object number of each page's first content stream
    info              "key hex" per string entry of the document information
                      (text as Latin-1 bytes), "key bytes" for binary ones
    fields            the object numbers of the catalog's /AcroForm /Fields
    field-names       the full names of the form's fields, on one line
    encryption        "V R bits P", or nothing when the file is not encrypted
    page-value N KEYS the value at KEYS ("/Resources/Font/F1/BaseFont") below
                      page N, references followed, as json.dumps prints it
                      ("null" when a key is missing)
qpdf's own messages are left out (its JSON is read whatever its exit)."""
import json, subprocess, sys


def qpdf_json(path, password, keys):
    command = ["qpdf", "--json"] + ["--json-key=" + k for k in keys]
    command += ["--password=" + password, path]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return json.loads(run.stdout)


def objects(doc):
    return doc["qpdf"][1]


def pages(path, password):
    for p in qpdf_json(path, password, ["pages"])["pages"]:
        print(p["object"].split()[0])


def contents(path, password):
    for p in qpdf_json(path, password, ["pages"])["pages"]:
        print(p["contents"][0].split()[0])


def info(path, password):
    objs = objects(qpdf_json(path, password, ["qpdf"]))
    reference = objs["trailer"]["value"].get("/Info")
    for k, v in objs["obj:" + reference]["value"].items() if reference else []:
        if isinstance(v, str) and v[:2] == "u:":
            print(k, v[2:].encode("latin-1", "replace").hex())
        elif isinstance(v, str) and v[:2] == "b:":
            print(k, v[2:])


def fields(path, password):
    objs = objects(qpdf_json(path, password, ["qpdf"]))

    def get(v):
        return objs["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v

    root = get(objs["trailer"]["value"]["/Root"])
    form = get(root.get("/AcroForm", {}))
    for f in get(form.get("/Fields", [])):
        print(f.split()[0])


def field_names(path, password):
    form = qpdf_json(path, password, ["acroform"])["acroform"]
    print(" ".join(f["fullname"] for f in form["fields"]))


def encryption(path, password):
    e = qpdf_json(path, password, ["encrypt"])["encrypt"]
    p = e["parameters"]
    if e["encrypted"]:
        print(p["V"], p["R"], p["bits"], p["P"])


def page_value(path, password, page, keys):
    doc = qpdf_json(path, password, ["pages", "qpdf"])
    objs = objects(doc)

    def get(v):
        for _ in range(100):
            if not (isinstance(v, str) and v.endswith(" R")):
                break
            o = objs.get("obj:" + v, {})
            v = o["value"] if "value" in o else o.get("stream", {}).get("dict")
        return v

    v = get(doc["pages"][int(page) - 1]["object"])
    for k in keys.split("/")[1:]:
        v = get(v.get("/" + k)) if isinstance(v, dict) else None
    print(json.dumps(v))


QUERIES = {"pages": pages, "contents": contents, "info": info, "fields": fields,
           "field-names": field_names, "encryption": encryption, "page-value": page_value}

if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in QUERIES:
        sys.exit(__doc__)
    query, path, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    password = ""
    if rest and rest[0].startswith("--password="):
        password = rest.pop(0)[len("--password="):]
    QUERIES[query](path, password, *rest)

# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for rastelle-studio

_rastelle_studio() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -m | --method)
      COMPREPLY=($(compgen -W 'ghostscript bw acrobat gflax' -- "$cur"))
      return ;;
    --format)
      COMPREPLY=($(compgen -W 'bmp png tiff jpeg' -- "$cur"))
      return ;;
    --depth)
      COMPREPLY=($(compgen -W '24 8 1 auto' -- "$cur"))
      return ;;
    --existing)
      COMPREPLY=($(compgen -W 'replace skip keep-both' -- "$cur"))
      return ;;
    --rotate)
      COMPREPLY=($(compgen -W '90 180 270' -- "$cur"))
      return ;;
    --box)
      COMPREPLY=($(compgen -W 'media crop bleed trim art' -- "$cur"))
      return ;;
    -o | --output | --watch)
      _filedir -d
      return ;;
    --report | --password-file)
      _filedir
      return ;;
    --quality | --page-count | --pages | -r | --resolution | --scale-to | --size | --page-range | --name | --jobs | --shard | --settle)
      return ;;
    -style)
      COMPREPLY=($(compgen -W 'Fusion Windows' -- "$cur"))
      return ;;
    -platform)
      COMPREPLY=($(compgen -W 'xcb wayland offscreen' -- "$cur"))
      return ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--convert --method= --quality= --first-page-only --all-pages --page-count=
      --resolution= --output= --beside-source --quiet --use-settings --format=
      --multipage --depth= --threshold --rotate= --scale-to= --size= --box= --transparent --lossless --smooth --page-range= --name= --existing= --mirror --report=
      --password-file= --jobs= --shard= --watch= --settle= --help --version -m -r -o -q -h -V -style -platform' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir '@(pdf|PDF)'
}
complete -F _rastelle_studio rastelle-studio
